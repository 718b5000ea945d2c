#include "levels/game_types.h"

#include "characters/magneto.h"
#include "characters/ragdoll_members.h"
#include "levels/action/ball_move.h"
#include "levels/action/doge_controller.h"
#include "levels/action/hammer_controller.h"
#include "levels/action/matrix_controller.h"
#include "levels/action/mouse_controller.h"
#include "levels/action/mouse_scale.h"
#include "levels/action/trash_throw.h"
#include "levels/action/voxel_gravity.h"
#include "levels/tap/motor_cycle.h"
#include "levels/targets/baby_controller.h"
#include "levels/targets/faller_controller.h"
#include "levels/vehicles/chatter_controller.h"
#include "levels/vehicles/door_controller.h"
#include "levels/vehicles/pirates.h"
#include "levels/vehicles/runners.h"
#include "levels/vehicles/ship.h"
#include "levels/vehicles/truck2.h"

namespace game {

void RegisterGameBehaviours(plat::Registry& r) {
  // Ragdoll switches.
  r.Add<BananaRag>();
  r.Add<RugCon>();
  r.Add<RugConRider>();
  r.Add<Rider2>();
  r.Add<RiderController>();
  r.Add<BikerMove>();
  r.Add<DiverRagdoll>();
  r.Add<VoxelController>();
  r.Add<Magneto>();
  // Level logic.
  r.Add<ballMove>();
  r.Add<BabyController>();
  r.Add<boatController>();
  r.Add<BoatDetect>();
  r.Add<ChatterController>();
  r.Add<DogeController>();
  r.Add<EnemCont>();
  r.Add<EnemContX>();
  r.Add<DoorController>();
  r.Add<FallerController>();
  r.Add<FireController>();
  r.Add<FootballController>();
  r.Add<GenPirates>();
  r.Add<HammerController>();
  r.Add<Hikikomi>();
  r.Add<matrixController>();
  r.Add<MotorCycle>();
  r.Add<MouseController>();
  r.Add<MouseScale>();
  r.Add<PiratesEnd>();
  r.Add<ShipControll>();
  r.Add<TaihouController>();
  r.Add<TrashControll>();
  r.Add<TrashThrow>();
  r.Add<Truck2>();
  r.Add<VoxelGravity>();
}

plat::Registry MakeRegistry() {
  plat::Registry r;
  plat::RegisterPlatformComponents(r);
  RegisterGameBehaviours(r);
  return r;
}

}  // namespace game
