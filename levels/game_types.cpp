/*
 * Builds the table of component types by adding each one as a template argument, so a type has to
 * be complete here and its header included above. MakeRegistry is the entry point: it creates an
 * empty registry, lets the platform fill in its own components and then passes the same object to
 * RegisterGameBehaviours. No state is kept between calls.
 */
#include "levels/game_types.h"

#include "characters/ambient.h"
#include "characters/ik_posers.h"
#include "characters/magneto.h"
#include "characters/ragdoll_members.h"
#include "levels/action/ball_move.h"
#include "levels/action/doge_controller.h"
#include "levels/action/hammer_controller.h"
#include "levels/action/matrix_controller.h"
#include "levels/action/matrix_controller1.h"
#include "levels/action/mouse_controller.h"
#include "levels/action/mouse_scale.h"
#include "levels/action/trash_throw.h"
#include "levels/action/voxel_gravity.h"
#include "levels/action/wing_suit_move.h"
#include "levels/tap/bananaman_jump.h"
#include "levels/tap/motor_cycle.h"
#include "levels/tap/puncher.h"
#include "levels/targets/baby_controller.h"
#include "levels/targets/balloon_disc.h"
#include "levels/targets/balloon_rescue.h"
#include "levels/targets/catch_controller.h"
#include "levels/targets/clown.h"
#include "levels/targets/darts.h"
#include "levels/targets/deformer_toys.h"
#include "levels/targets/faller_controller.h"
#include "levels/targets/rakka_controller.h"
#include "levels/vehicles/bike_controller.h"
#include "levels/vehicles/chatter_controller.h"
#include "levels/vehicles/crowd.h"
#include "levels/vehicles/door_controller.h"
#include "levels/vehicles/pirates.h"
#include "levels/vehicles/runners.h"
#include "levels/vehicles/ship.h"
#include "levels/vehicles/truck2.h"
#include "levels/vehicles/truck_controller.h"
#include "levels/vehicles/truck_kick.h"

namespace game {

// Adds to the registry it is given and does not clear it. A new behaviour needs two edits here,
// the include and an Add line. One header may bring several types: puncher.h alone supplies
// Puncher, Walker, Car and HitEffect.
void RegisterGameBehaviours(plat::Registry& r) {
  // Ragdoll switches.
  r.Add<BananaRag>();
  // BananamanJump looks this type up on its own object to switch the ragdoll on.
  r.Add<RugCon>();
  r.Add<RugConRider>();
  r.Add<Rider2>();
  r.Add<RiderController>();
  r.Add<BikerMove>();
  // WingSuitMove fetches this one from its own object and calls it in a crash.
  r.Add<DiverRagdoll>();
  r.Add<VoxelController>();
  r.Add<Magneto>();
  // Ambient motion.
  r.Add<HeliController>();
  r.Add<HeadPosLock>();
  r.Add<Enemy3>();
  r.Add<ScrollShader>();
  r.Add<RotatePro>();
  r.Add<PresentRotate>();
  // IK posers.
  r.Add<IKBanana>();
  r.Add<IKController>();
  r.Add<IKControllerx>();
  r.Add<IKParent>();
  // Level logic.
  r.Add<ballMove>();
  r.Add<BabyController>();
  r.Add<BananaController>();
  r.Add<BananamanJump>();
  r.Add<BendController>();
  r.Add<BikeController>();
  r.Add<boatController>();
  r.Add<BoatDetect>();
  r.Add<Bullet>();
  // Puncher holds typed references to Car and Walker, so the three belong together although they
  // are listed apart.
  r.Add<Car>();
  r.Add<BallonnController>();
  r.Add<BalloonController>();
  r.Add<BalloonRescue>();
  r.Add<ClownController>();
  r.Add<DartsCollision>();
  r.Add<DartsController>();
  // A separate type from Detect and BoatDetect, which have their own lines; the similar names are
  // not duplicates.
  r.Add<DetectController>();
  r.Add<DiscController>();
  r.Add<ChatterController>();
  r.Add<Controller>();
  r.Add<DogeController>();
  r.Add<EnemCont>();
  r.Add<EnemContX>();
  r.Add<DoorController>();
  r.Add<EnemyDai>();
  r.Add<FallerController>();
  r.Add<groupController>();
  r.Add<FireController>();
  r.Add<FootballController>();
  r.Add<GenPirates>();
  r.Add<GoalControlller>();
  r.Add<HammerController>();
  r.Add<Hikikomi>();
  r.Add<HitEffect>();
  r.Add<MagController>();
  // The lower-case first letter is part of the class name, as with ballMove, boatController and
  // groupController.
  r.Add<matrixController>();
  r.Add<MatrixController1>();
  r.Add<MotorCycle>();
  r.Add<MouseController>();
  r.Add<MouseScale>();
  r.Add<SlowPoint>();
  r.Add<PiratesEnd>();
  r.Add<RescueController>();
  r.Add<Puncher>();
  r.Add<RakkaController>();
  r.Add<ShipControll>();
  r.Add<TaihouController>();
  r.Add<TrashControll>();
  r.Add<TrashThrow>();
  r.Add<Truck2>();
  r.Add<Detect>();
  r.Add<Enemy2>();
  r.Add<HikuController>();
  r.Add<TruckController>();
  r.Add<EnemyMove>();
  r.Add<Truck3>();
  r.Add<VoxelGravity>();
  r.Add<Walker>();
  r.Add<WaveController>();
  r.Add<WaveControllerx>();
  r.Add<WaveControllerz>();
  r.Add<WingSuitMove>();
}

// Each call builds a fresh registry and returns it by value, so the caller owns its copy and
// changes to it do not reach other callers.
plat::Registry MakeRegistry() {
  plat::Registry r;
  plat::RegisterPlatformComponents(r);
  RegisterGameBehaviours(r);
  return r;
}

}  // namespace game
