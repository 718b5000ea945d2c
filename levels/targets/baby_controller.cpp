#include "levels/targets/baby_controller.h"

namespace game {

void BabyController::DeclareFields(plat::Fields& f) {
  DeclareSwitchFields(f);
  f.Add("count", count);
}

}  // namespace game
