#include "levels/vehicles/door_controller.h"

namespace game {

void DoorController::DeclareFields(plat::Fields& f) {
  f.Add("Door", Door);
  f.Add("flag", flag);
  f.Add("iniRot", iniRot);
  f.Add("target", target);
  f.Add("pcount", pcount);
  f.Add("precount", precount);
  f.Add("ctext", ctext);
  f.Add("fsize", fsize);
  f.Add("check", check);
  f.Add("Driver", Driver);
  f.Add("dpoint", dpoint);
  f.Add("bcount", bcount);
  f.Add("cam3", cam3);
  f.Add("bm", bm);
}

}  // namespace game
