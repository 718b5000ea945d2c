#pragma once
// How every steered behaviour reads the player's direction: the on-screen
// joystick, or the keyboard axes when the stick rests exactly at its centre.
// Each behaviour keeps the results in its own fields (so they sit in its own
// declaration order) and hands them to SteerTick through a SteeringBlock; its
// variant says whether the keyboard counts, which plane `dir` lies in and
// whether the tick is read always, only while the behaviour's own gate is
// open, or never.
//
// Variants in use:
//
//   kGroundSteering       Magneto, MagController, BendController,
//                         DogeController, TruckController
//   kGatedGroundSteering  Controller (gate: its RakkaController's count is 0)
//   kFlightSteering       WingSuitMove
//   kAimSteering          TrashControll
//   kGatedAimSteering     DartsController (gate: isFin and hassya both 0)
//   kNoSteering           WaveController, WaveControllerz (they look the
//                         joystick up but never read it)
//
// A closed gate skips the whole frame tick of its behaviour: SteerTick
// returns false and leaves the block alone, and the caller returns too.

#include <cstdint>

#include "platform/scene/components.h"
#include "platform/core/handle.h"
#include "platform/scene/input.h"
#include "platform/core/math.h"

namespace plat {
class Scene;
class SceneObject;
}  // namespace plat

namespace game {

enum class SteeringPlane {
  kGround,  // dir = (h, 0, v): the stick's vertical pushes along world z
  kScreen,  // dir = (h, v, 0): the stick's vertical pushes up
};

enum class SteeringReads {
  kAlways,
  kWhileGateOpen,  // the behaviour passes its own condition to SteerTick
  kNever,
};

struct SteeringVariant {
  bool keyboardFallback;
  SteeringPlane plane;
  SteeringReads reads;
};

inline constexpr SteeringVariant kGroundSteering{true, SteeringPlane::kGround,
                                                 SteeringReads::kAlways};
inline constexpr SteeringVariant kGatedGroundSteering{true, SteeringPlane::kGround,
                                                      SteeringReads::kWhileGateOpen};
inline constexpr SteeringVariant kFlightSteering{true, SteeringPlane::kScreen,
                                                 SteeringReads::kAlways};
inline constexpr SteeringVariant kAimSteering{false, SteeringPlane::kScreen,
                                              SteeringReads::kAlways};
inline constexpr SteeringVariant kGatedAimSteering{false, SteeringPlane::kScreen,
                                                   SteeringReads::kWhileGateOpen};
inline constexpr SteeringVariant kNoSteering{false, SteeringPlane::kGround,
                                             SteeringReads::kNever};

// The fields of a behaviour that the rule writes.
struct SteeringBlock {
  plat::Vec2& movementInput;
  plat::Vec3& dir;
  int32_t& flagA;
};

// The joystick on the scene object named "FJ", or an empty handle when the
// level has none (the rule then reads the stick as resting).
plat::CompRef<plat::Joystick> FindJoystick(plat::Scene& scene);

// One frame tick of the rule. `gateOpen` is consulted only by gated
// variants. Returns true when the rule ran (the block then holds this
// frame's input), false when the tick is skipped and the block is untouched.
bool SteerTick(const SteeringVariant& variant, const plat::Joystick* fj, const plat::Input& input,
               SteeringBlock block, bool gateOpen = true);

// Turn rates of the joystick movers' turn-and-advance step.
inline constexpr float kMagnetoTurnRate = 150.0f;
inline constexpr float kMagControllerTurnRate = 150.0f;
inline constexpr float kDogeControllerTurnRate = 15.0f;
inline constexpr float kControllerTurnRate = 32.0f;
inline constexpr float kTruckControllerTurnRate = 15.0f;

// The joystick movers' physics step for a ground-plane `dir`: ax, ay take
// the input's sizes, the object turns toward `dir` by a fraction that grows
// with the input, then advances a fixed 0.25 * speed along its new forward,
// however far the stick is pushed.
void TurnAndAdvance(plat::SceneObject& object, const plat::Vec3& dir, float turnRate, float speed,
                    float stepSeconds, float& ax, float& ay);

}  // namespace game
