// Plays every level that can be won as a newcomer would, by touch alone, and
// says whether it was won within three tries.
//
//   build/novice_play                 every level below, three tries each
//   build/novice_play door hammer     only these
//   build/novice_play --scripts DIR   also write each try's input as DIR/LEVEL-N.txt
//   NOVICE_DEBUG=1 build/novice_play clown   what the dart thrower saw at each glance
//
// Exit code 0 when every level was won within three tries, 1 when one was
// not, 3 when a level would not load.
//
// The newcomer knows the level's hint and what is on screen: the places of
// the things on screen are the level's objects projected through the view
// (a stand-in for the eye), seen as they were a reaction time earlier. He
// acts like a person: 0.2-0.3 s to react, a few frames of jitter, a finger
// that lands some pixels off and a drag that wobbles, all from a random
// source seeded by the try, so a run repeats exactly. A drag works the
// on-screen stick as the window's finger does (the stick is where the finger
// went down; its push is the finger's offset over the stick's radius, after
// the same dead zone). He remembers the banner of a lost try, as a player
// would, and only that.
//
// A try is won when the level's own "win" ending is reached (the frame the
// timeline prints `outcome: win`); each try's input is an input script that
// replays it headless (`game --input`).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/asset_files.h"
#include "app/guide_ui.h"
#include "app/input_script.h"
#include "app/level_guide.h"
#include "app/session.h"
#include "platform/render/renderer.h"
#include "platform/scene/components.h"

namespace {

using plat::Vec2;
constexpr float kDeadZone = 10.0f;  // the window's: pixels before the stick answers

float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Mul(Vec2 a, float k) { return {a.x * k, a.y * k}; }

// Uniform and normal numbers from a 64-bit generator whose sequence the
// standard fixes, so a seed gives the same try with any library.
class Dice {
 public:
  explicit Dice(uint64_t seed) : g_(seed) {}
  double Uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(g_() >> 11) * 0x1.0p-53); }
  int Int(int lo, int hi) { return lo + static_cast<int>(Uniform(0.0, 1.0) * (hi - lo + 1) * 0.999999); }
  double Normal(double sigma) {
    const double u = Uniform(1e-12, 1.0), v = Uniform(0.0, 1.0);
    return sigma * std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
  // A person's reaction: 0.2-0.3 s, in frames of 1/60 s.
  int Reaction() { return Int(12, 18); }
  // Where a finger aimed at `p` lands.
  Vec2 Aim(Vec2 p, double sigma = 10.0) {
    return {static_cast<float>(p.x + Normal(sigma)), static_cast<float>(p.y + Normal(sigma))};
  }

 private:
  std::mt19937_64 g_;
};

// What the eye has seen: every frame, the screen place of the objects the
// level's player looks at; asked for a frame a reaction earlier.
struct Sight {
  bool seen = false;
  Vec2 at;
};

class Eye {
 public:
  explicit Eye(std::vector<std::string> prefixes) : prefixes_(std::move(prefixes)) {}
  void Look(plat::Scene& scene, int64_t frame) {
    std::map<std::string, Sight> now;
    const Vec2 screen = scene.settings().screenSize;
    const plat::render::ViewSetup v = plat::render::ComputeView(scene, screen.x / screen.y);
    for (plat::SceneObject* o : scene.AllObjects()) {
      if (!o->activeInHierarchy()) continue;
      bool wanted = false;
      const std::string path = o->path();
      for (const std::string& p : prefixes_) wanted = wanted || path.rfind(p, 0) == 0;
      if (!wanted || !v.valid) continue;
      float w = 0.0f;
      const plat::Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, o->position(), &w);
      Sight s;
      s.seen = w > 0.0f && std::fabs(ndc.x) <= 1.05f && std::fabs(ndc.y) <= 1.05f;
      s.at = {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y};
      std::string key = path;
      while (now.count(key)) key += "'";  // same-named things, each its own
      now[key] = s;
    }
    history_.push_back(std::move(now));
    first_ = frame - static_cast<int64_t>(history_.size()) + 1;
  }
  // Everything seen `lag` frames ago whose path starts with `prefix` and
  // goes no deeper ("Bunch/Balloon": the balloons, not their strings).
  std::vector<std::pair<std::string, Vec2>> All(const std::string& prefix, int lag) const {
    std::vector<std::pair<std::string, Vec2>> out;
    if (history_.empty()) return out;
    const auto& snap = history_[history_.size() - 1 - std::min<size_t>(lag, history_.size() - 1)];
    for (const auto& [name, s] : snap)
      if (s.seen && name.rfind(prefix, 0) == 0 && name.find('/', prefix.size()) == std::string::npos)
        out.push_back({name, s.at});
    return out;
  }
  bool One(const std::string& name, int lag, Vec2& at) const {
    for (const auto& [n, p] : All(name, lag))
      if (n == name) {
        at = p;
        return true;
      }
    return false;
  }

 private:
  std::vector<std::string> prefixes_;
  std::deque<std::map<std::string, Sight>> history_;
  int64_t first_ = 0;
};

// One finger on the glass, turned into the raw input and script lines the
// window would make of it.
class Finger {
 public:
  void Down(Vec2 p) {
    if (down_) return;
    down_ = press_ = true;
    pos_ = origin_ = p;
  }
  void Move(Vec2 p) {
    if (down_) pos_ = p;
  }
  void Up() {
    if (!down_) return;
    down_ = false;
    release_ = true;
  }
  bool down() const { return down_; }
  Vec2 origin() const { return origin_; }
  Vec2 pos() const { return pos_; }

  plat::RawInput Frame(int64_t frame, bool stickShown, float radius, std::string& script) {
    plat::RawInput raw = last_;
    raw.pressEvent = press_;
    raw.releaseEvent = release_;
    raw.pointerDown = down_;
    raw.pointer = pos_;
    Vec2 stick{0.0f, 0.0f};
    if (down_ && stickShown) {
      const Vec2 d = Sub(pos_, origin_);
      const float len = Len(d);
      if (len >= kDeadZone) stick = Mul(d, len > radius ? 1.0f / len : 1.0f / radius);
    }
    raw.joystick = stick;
    const std::string f = std::to_string(frame);
    if (raw.pointer != last_.pointer) script += f + " pointer " + plat::FormatFloat(raw.pointer.x) + " " +
                                                plat::FormatFloat(raw.pointer.y) + "\n";
    if (raw.joystick != last_.joystick)
      script += f + " joystick " + plat::FormatFloat(stick.x) + " " + plat::FormatFloat(stick.y) + "\n";
    if (press_) script += f + " press\n";
    if (release_) script += f + " release\n";
    press_ = release_ = false;
    last_ = raw;
    last_.pressEvent = last_.releaseEvent = false;
    return raw;
  }

 private:
  bool down_ = false, press_ = false, release_ = false;
  Vec2 pos_{270.0f, 300.0f}, origin_;
  plat::RawInput last_;
};

// What the newcomer has in hand on a frame.
struct Try {
  int64_t frame = 0;
  Dice& dice;
  Eye& eye;
  Finger& finger;
  game::LevelSession& session;
  const std::string& lastBanner;  // the text of the previous try's lost banner, or ""
  int lag;                         // this try's eye-to-finger delay, frames
};

// A player's plan for one level: called once a frame before the frame plays.
using Plan = std::function<void(Try&)>;

struct Level {
  const char* name;
  const char* how;  // the plan in a line, as the docs table says it
  std::vector<std::string> looks;  // name prefixes of what the eye follows
  std::function<Plan()> plan;
  int64_t frames;  // how long a try may last
};

// A tap: the finger lands on `p` (already aimed) this frame and lifts a few
// frames later.
struct Tapper {
  int64_t upAt = -1;
  void Tap(Try& t, Vec2 p) {
    t.finger.Down(p);
    upAt = t.frame + t.dice.Int(4, 9);
  }
  void Step(Try& t) {
    if (upAt >= 0 && t.frame >= upAt) {
      t.finger.Up();
      upAt = -1;
    }
  }
};

// Taps after the reaction time whenever the on-screen cue comes on.
Plan TapOnCue() {
  struct S { bool was = false; int64_t at = -1; Tapper tap; };
  auto s = std::make_shared<S>();
  return [s](Try& t) {
    s->tap.Step(t);
    const bool on = !t.session.guide().cue().empty();
    if (on && !s->was) s->at = t.frame + t.dice.Reaction() + t.dice.Int(-2, 3);
    s->was = on;
    if (s->at >= 0 && t.frame >= s->at) {
      s->tap.Tap(t, t.dice.Aim({270.0f, 400.0f}, 60.0));
      s->at = -1;
    }
  };
}

// Taps where `target` was seen a reaction ago, once `ready` shows; again
// after a pause if nothing came of it.
Plan TapOnThing(std::string ready, std::string target) {
  struct S { int64_t next = -1; Tapper tap; };
  auto s = std::make_shared<S>();
  return [s, ready, target](Try& t) {
    s->tap.Step(t);
    Vec2 r, p;
    if (!t.eye.One(ready, t.lag, r)) return;
    if (s->next < 0) s->next = t.frame + t.dice.Reaction();
    if (t.frame < s->next || t.finger.down()) return;
    if (!t.eye.One(target, t.lag, p)) return;
    s->tap.Tap(t, t.dice.Aim(p, 12.0));
    s->next = t.frame + t.dice.Int(60, 90);
  };
}

// Taps in a rhythm of its own until the level ends.
Plan TapRhythm() {
  struct S { int64_t next = 40; Tapper tap; };
  auto s = std::make_shared<S>();
  return [s](Try& t) {
    s->tap.Step(t);
    if (t.frame < s->next || t.finger.down()) return;
    s->tap.Tap(t, t.dice.Aim({270.0f, 420.0f}, 40.0));
    s->next = t.frame + t.dice.Int(27, 48);
  };
}

// Holds for a while and lets go; a lost banner asking for a longer hold
// makes the next try hold half as long again.
Plan HoldFor(double lo, double hi) {
  struct S { int64_t down = -1, up = -1; };
  auto s = std::make_shared<S>();
  return [s, lo, hi](Try& t) {
    if (s->down < 0) {
      s->down = 30 + t.dice.Reaction();
      double k = t.lastBanner.find("longer") != std::string::npos ? 1.5 : 1.0;
      s->up = s->down + static_cast<int64_t>(t.dice.Uniform(lo, hi) * k * 60.0);
    }
    if (t.frame == s->down) t.finger.Down(t.dice.Aim({270.0f, 420.0f}, 40.0));
    if (t.frame == s->up) t.finger.Up();
  };
}

// Holds until `mover` is seen within `near` pixels of `mark` (or past it
// along the screen's y), then lets go a reaction later.
Plan HoldUntilNear(std::string mover, std::string mark, float near) {
  struct S { int64_t down = -1, up = -1; };
  auto s = std::make_shared<S>();
  return [s, mover, mark, near](Try& t) {
    if (s->down < 0) s->down = 30 + t.dice.Reaction();
    if (t.frame == s->down) t.finger.Down(t.dice.Aim({270.0f, 420.0f}, 40.0));
    if (t.frame < s->down || !t.finger.down()) return;
    Vec2 a, b;
    if (s->up < 0 && t.eye.One(mover, t.lag, a) && t.eye.One(mark, t.lag, b) && Len(Sub(a, b)) < near)
      s->up = t.frame + t.dice.Reaction();
    if (s->up >= 0 && t.frame >= s->up) t.finger.Up();
  };
}

// Steers with a drag: the finger goes down low on the screen and moves,
// every look, toward where the goal lies from the steered thing on screen,
// by a wobbly amount. `goal` picks the point to head for (false: let go).
using Goal = std::function<bool(Try&, Vec2 self, Vec2& to)>;
Plan Steer(std::string self, Goal goal, int64_t start = 40) {
  struct S { int64_t next = -1; };
  auto s = std::make_shared<S>();
  return [s, self, goal, start](Try& t) {
    if (t.frame < start) return;
    if (s->next < 0) s->next = t.frame + t.dice.Reaction();
    if (t.frame < s->next) return;
    s->next = t.frame + t.dice.Int(8, 16);  // a glance every 0.13-0.27 s
    Vec2 me, to;
    if (!t.eye.One(self, t.lag, me) || !goal(t, me, to)) {
      t.finger.Up();
      return;
    }
    if (!t.finger.down()) t.finger.Down(t.dice.Aim({270.0f, 260.0f}, 30.0));
    Vec2 d = Sub(to, me);
    const float len = Len(d);
    if (len < 1.0f) return;
    const double a = std::atan2(d.y, d.x) + t.dice.Normal(0.15);
    const double reach = std::min(1.0, len / 60.0) * t.dice.Uniform(55.0, 90.0);
    t.finger.Move(Add(t.finger.origin(), {static_cast<float>(std::cos(a) * reach), static_cast<float>(std::sin(a) * reach)}));
  };
}

// The dart thrower: the finger goes down, drags until the marker sits on
// the target seen, and lets go; then waits for the next dart. `pick` names
// the target among what is seen when a dart is in hand, and the eye follows
// that one until the throw (empty: nothing to throw at).
// With `wait` (a path prefix) the newcomer has seen that chasing a moving
// target does not work: he holds the marker where the target was when he
// put the finger down, on its path, and lets go as the next of `wait` is
// seen coming at it.
using Pick = std::function<std::string(Try&)>;
Plan Darts(Pick pick, std::string wait = "") {
  struct S {
    int64_t next = -1, upAt = -1;
    int onTarget = 0;
    std::string target;
    double k = 0.0;
    Vec2 spot;
    std::map<std::string, float> gap;  // how far each of `wait` was at the last glance
    float early = 50.0f;                // how far off a coming target he lets go
    Vec2 lastGap;                       // the gap at the glance before (0: none)
    float high = 0.0f;                  // how far above the target he aims, learnt from misses
    std::string thrownAt;               // the one the last dart went for
  };
  auto s = std::make_shared<S>();
  return [s, pick, wait](Try& t) {
    if (s->upAt >= 0) {
      if (t.frame >= s->upAt) {
        t.finger.Up();
        s->upAt = -1;
        s->next = t.frame + 40;  // watch the dart fly before the next
      }
      return;
    }
    Vec2 marker, target;
    if (!t.eye.One("Marker", t.lag, marker)) return;
    if (s->next < 0) s->next = t.frame + t.dice.Reaction();
    if (t.frame < s->next) return;
    if (!t.finger.down()) {
      s->target = pick(t);
      if (s->target.empty()) return;
      t.finger.Down(t.dice.Aim({270.0f, 300.0f}, 40.0));
      s->next = t.frame + t.dice.Int(8, 14);
      s->onTarget = 0;
      // How far to move the finger for a gap: at first a cautious part of
      // it, as someone finding out how lively the marker is; he keeps what
      // he learnt for the next dart.
      if (s->k == 0.0) s->k = t.dice.Uniform(0.25, 0.4);
      if (!wait.empty() && !t.eye.One(s->target, t.lag, s->spot)) s->target.clear();
      // Still there after the last dart: it came too late, so go earlier.
      Vec2 still;
      if (!s->thrownAt.empty() && t.eye.One(s->thrownAt, 0, still)) {
        s->early = std::min(130.0f, s->early + 25.0f);
        if (wait.empty()) s->high = std::min(30.0f, s->high + 10.0f);  // it fell short: aim higher
      }
      s->thrownAt.clear();
      s->gap.clear();
      s->lastGap = {0.0f, 0.0f};
      return;
    }
    if (!wait.empty()) {
      s->next = t.frame + t.dice.Int(4, 8);
      const Vec2 e = Sub(s->spot, marker);
      if (std::getenv("NOVICE_DEBUG"))
        std::fprintf(stderr, "    frame %lld marker %.0f,%.0f spot %.0f,%.0f\n", static_cast<long long>(t.frame),
                     marker.x, marker.y, s->spot.x, s->spot.y);
      if (Len(e) > 20.0f) {
        t.finger.Move(t.dice.Aim(Add(t.finger.pos(), Mul(e, static_cast<float>(s->k))), 2.0));
        s->next = t.frame + t.lag + t.dice.Int(2, 6);  // see what the move did first
        return;
      }
      for (const auto& [n, p] : t.eye.All(wait, t.lag)) {
        const float d = Len(Sub(p, marker));
        auto it = s->gap.find(n);
        const bool coming = it != s->gap.end() && d < it->second;
        s->gap[n] = d;
        if (coming && d < s->early) {
          s->upAt = t.frame + t.dice.Int(0, 4);
          s->thrownAt = n;
          Vec2 now;
          if (std::getenv("NOVICE_DEBUG") && t.eye.One(n, 0, now))
            std::fprintf(stderr, "    let go: %s seen %.0f,%.0f now %.0f,%.0f marker %.0f,%.0f\n", n.c_str(), p.x, p.y,
                         now.x, now.y, marker.x, marker.y);
        }
      }
      return;
    }
    s->next = t.frame + t.dice.Int(6, 12);
    if (!t.eye.One(s->target, t.lag, target)) {  // gone: aim at another
      t.finger.Up();
      s->next = t.frame + t.dice.Reaction();
      return;
    }
    // A moving target is followed where it is going: the eye's own delay
    // made up for from how it moved over the last tenth of a second.
    Vec2 before;
    if (t.eye.One(s->target, t.lag + 6, before)) target = Add(target, Mul(Sub(target, before), t.lag / 6.0f));
    target.y += s->high;
    const Vec2 e = Sub(target, marker);
    if (std::getenv("NOVICE_DEBUG"))
      std::fprintf(stderr, "    frame %lld marker %.0f,%.0f %s %.0f,%.0f finger %.0f,%.0f\n",
                   static_cast<long long>(t.frame), marker.x, marker.y, s->target.c_str(), target.x, target.y,
                   t.finger.pos().x, t.finger.pos().y);
    if (Len(e) < 20.0f) {
      if (++s->onTarget >= 2) {
        s->upAt = t.frame + t.dice.Int(2, 8);
        s->thrownAt = s->target;
      }
      return;
    }
    s->onTarget = 0;
    // Overshot: the marker is livelier than he thought.
    // Hardly nearer: bolder.
    const float was = Len(s->lastGap);
    if (e.x * s->lastGap.x + e.y * s->lastGap.y < 0.0f) s->k *= 0.6;
    else if (was > 0.0f && Len(e) > 0.6f * was) s->k = std::min(0.9, s->k * 1.3);
    s->lastGap = e;
    t.finger.Move(t.dice.Aim(Add(t.finger.pos(), Mul(e, static_cast<float>(s->k))), 2.0));
    s->next = t.frame + t.lag + t.dice.Int(2, 6);  // see what the move did first
  };
}

// The nearest of what is seen under `prefix` to `from`.
bool Nearest(Try& t, const std::string& prefix, Vec2 from, Vec2& at, std::string* name = nullptr) {
  float best = 1e9f;
  for (const auto& [n, p] : t.eye.All(prefix, t.lag)) {
    const float d = Len(Sub(p, from));
    if (d < best) {
      best = d;
      at = p;
      if (name) *name = n;
    }
  }
  return best < 1e9f;
}

std::vector<Level> Levels() {
  std::vector<Level> v;
  v.push_back({"door", "taps a reaction after the \"Tap now!\" cue comes on", {}, [] { return TapOnCue(); }, 900});
  v.push_back({"bullet_time", "taps a reaction after each \"Tap now!\" cue", {}, [] { return TapOnCue(); }, 800});
  v.push_back({"hammer", "once the hammer shows, taps the bump where it was seen, again every 1-1.5 s",
               {"Hammer", "Mouse"}, [] { return TapOnThing("Hammer", "Mouse"); }, 900});
  v.push_back({"hammer2", "the same as hammer", {"Hammer", "Mouse"}, [] { return TapOnThing("Hammer", "Mouse"); }, 900});
  v.push_back({"punch", "taps every 0.45-0.8 s", {}, [] { return TapRhythm(); }, 600});
  v.push_back({"trash", "holds 0.8-1.6 s (half as long again after \"hold longer\")", {},
               [] { return HoldFor(0.8, 1.6); }, 500});
  v.push_back({"bulge", "holds 0.8-2 s", {}, [] { return HoldFor(0.8, 2.0); }, 500});
  v.push_back({"motorcycle", "holds; lets go a reaction after the bike meets the gate", {"MotorCycle", "Gate"},
               [] { return HoldUntilNear("MotorCycle", "Gate", 40.0f); }, 700});
  v.push_back({"banana_jump", "holds; lets go a reaction after he is seen at the ledge's edge (the level's `Target` point, 0.4 short of it, stands in for the edge)", {"Banana", "Target", "Ledge"},
               [] { return HoldUntilNear("Banana", "Target", 60.0f); }, 700});
  v.push_back({"truck_kick",
               "taps when a rider or the walker would meet the truck's nose, judged from the lunges seen so far",
               {"Truck", "Enemy"}, [] {
                 struct S {
                   int64_t at = -1, quiet = 0, tapped = -1;
                   Tapper tap;
                   Vec2 home, nose;        // the truck at rest, and the farthest it was seen to go
                   bool known = false;     // a lunge has been watched
                   int64_t reach = 0;      // frames from the tap to the nose's farthest
                 };
                 auto s = std::make_shared<S>();
                 return Plan([s](Try& t) {
                   s->tap.Step(t);
                   Vec2 truck;
                   if (!t.eye.One("Truck", t.lag, truck)) return;
                   if (s->tapped < 0) s->home = truck;
                   else if (t.frame - s->tapped < 60) {  // watching the lunge
                     if (Len(Sub(truck, s->home)) > Len(Sub(s->nose, s->home))) {
                       s->nose = truck;
                       s->reach = t.frame - s->tapped - t.lag;
                       s->known = true;
                     }
                   }
                   const Vec2 aim = s->known ? s->nose : s->home;
                   bool near = false;
                   for (const char* p : {"Enemy/Rider", "Enemy2"})
                     for (const auto& [n, who] : t.eye.All(p, t.lag)) {
                       Vec2 before;
                       Vec2 v{0.0f, 0.0f};
                       if (t.eye.One(n, t.lag + 6, before)) v = Mul(Sub(who, before), 1.0f / 6.0f);
                       // Where he will be when the nose gets there (the
                       // eye's own delay and a lunge's time ahead).
                       const float ahead = static_cast<float>(s->known ? s->reach + t.lag : 0);
                       const Vec2 then = Add(who, Mul(v, ahead));
                       if (std::getenv("NOVICE_DEBUG") && t.frame % 10 == 0)
                         std::fprintf(stderr, "    frame %lld %s %.0f,%.0f then %.0f,%.0f aim %.0f,%.0f\n",
                                      static_cast<long long>(t.frame), n.c_str(), who.x, who.y, then.x, then.y, aim.x, aim.y);
                       if (std::fabs(then.x - aim.x) < 60.0f) near = true;
                     }
                   if (near && s->at < 0 && t.frame >= s->quiet) s->at = t.frame + t.dice.Int(2, 6);
                   if (s->at >= 0 && t.frame >= s->at) {
                     s->tap.Tap(t, t.dice.Aim({270.0f, 400.0f}, 50.0));
                     s->at = -1;
                     s->quiet = t.frame + 45;  // once the truck is seen back
                     s->tapped = t.frame;
                     if (!s->known) s->nose = s->home;
                   }
                 });
               }, 1300});
  v.push_back({"balloon_disc", "holds the marker on the ring where the balloon nearest it was, lets go as the next balloon is seen coming", {"Marker", "Dai/Balloon"},
               [] { return Darts([](Try& t) {
                 Vec2 m, at;
                 std::string n;
                 if (!t.eye.One("Marker", t.lag, m) || !Nearest(t, "Dai/Balloon", m, at, &n)) return std::string();
                 return n;
               }, "Dai/Balloon"); }, 1500});
  v.push_back({"clown", "drags the marker onto the clown, lets go when on him", {"Marker", "Clown/Torso"},
               [] { return Darts([](Try&) { return std::string("Clown/Torso"); }); }, 900});
  v.push_back({"rescue", "drags the marker onto the balloon nearest it, lets go when on it", {"Marker", "Bunch/Balloon"},
               [] { return Darts([](Try& t) {
                 Vec2 m, at;
                 std::string n;
                 if (!t.eye.One("Marker", t.lag, m) || !Nearest(t, "Bunch/Balloon", m, at, &n)) return std::string();
                 return n;
               }); }, 900});
  v.push_back({"dodgeball", "drags toward the nearest ball; lets go once it is in hand", {"Player", "Ball"},
               [] {
                 auto held = std::make_shared<bool>(false);
                 return Steer("Player", [held](Try& t, Vec2 me, Vec2& to) {
                   if (*held || !Nearest(t, "Ball", me, to)) return false;
                   if (Len(Sub(to, me)) < 25.0f) *held = true;
                   return !*held;
                 });
               }, 600});
  v.push_back({"football", "drags behind the ball, then through it toward the goal", {"Kicker", "Football", "GoalZone"},
               [] {
                 return Steer("Kicker", [](Try& t, Vec2 me, Vec2& to) {
                   Vec2 ball, goal;
                   if (!t.eye.One("Football", t.lag, ball) || !t.eye.One("GoalZone", t.lag, goal)) return false;
                   Vec2 d = Sub(goal, ball);
                   d = Mul(d, 1.0f / std::max(1.0f, Len(d)));
                   const Vec2 behind = Sub(ball, Mul(d, 35.0f));
                   to = Len(Sub(behind, me)) < 25.0f ? goal : behind;
                   return true;
                 });
               }, 1200});
  v.push_back({"truck_steer",
               "drags toward the nearest rider not yet run into; with none in sight, the way the edge arrow points (else on the way he was going)",
               {"Truck", "Rider"},
               [] {
                 auto hit = std::make_shared<std::map<std::string, bool>>();
                 auto last = std::make_shared<Vec2>(Vec2{0.0f, 60.0f});
                 return Steer("Truck", [hit, last](Try& t, Vec2 me, Vec2& to) {
                   float best = 1e9f;
                   for (const auto& [n, p] : t.eye.All("Rider", t.lag)) {
                     if ((*hit)[n]) continue;
                     const float d = Len(Sub(p, me));
                     if (d < 20.0f) (*hit)[n] = true;
                     else if (d < best) best = d, to = p;
                   }
                   Vec2 tip;
                   if (best < 1e9f) *last = Sub(to, me);
                   else if (game::PointerTip(t.session.scene().settings().screenSize, t.session.guide(), tip))
                     to = Add(me, Mul(t.session.guide().pointer().dir, 60.0f));  // the arrow shows the way
                   else to = Add(me, *last);  // looking for more
                   return true;
                 });
               }, 3000});
  v.push_back({"wingsuit", "drags toward the next ring still shown, then the goal arch", {"Flyer", "Ring", "Goal", "Finish"},
               [] {
                 return Steer("Flyer", [](Try& t, Vec2, Vec2& to) {
                   for (const char* r : {"Ring1", "Ring2", "Ring3", "Ring4", "Goal", "Finish"})
                     if (t.eye.One(r, t.lag, to)) return true;
                   return false;
                 }, 80);
               }, 900});
  v.push_back({"fallcatch", "drags toward the red circle, lets go while standing in it", {"Police", "circle"},
               [] {
                 return Steer("Police", [](Try& t, Vec2 me, Vec2& to) {
                   return t.eye.One("circle", t.lag, to) && Len(Sub(to, me)) > 15.0f;
                 }, 70);
               }, 700});
  return v;
}

int Play(const std::string& assets, const Level& level, const std::string& scriptsDir) {
  std::string lastBanner, row;
  int wonOn = 0;
  std::string wrong;
  for (int n = 1; n <= 3 && !wonOn; ++n) {
    game::LevelSession session;
    game::SessionOptions o;
    o.assets = assets;
    o.level = level.name;
    std::string error;
    if (!session.Open(o, error)) {
      std::fprintf(stderr, "novice_play: %s: %s\n", level.name, error.c_str());
      return 3;
    }
    Dice dice(0x9E3779B97F4A7C15ull * static_cast<uint64_t>(n) ^ std::hash<std::string>{}(level.name));
    Eye eye(level.looks);
    Finger finger;
    Plan plan = level.plan();
    std::string script = "# " + std::string(level.name) + ", newcomer try " + std::to_string(n) + "\n";
    const int lag = dice.Reaction();
    while (session.scene().frameCount() < level.frames && !session.guide().outcome()) {
      const int64_t f = session.scene().frameCount() + 1;
      eye.Look(session.scene(), f - 1);
      Try t{f, dice, eye, finger, session, lastBanner, lag};
      plan(t);
      bool shown = false;
      float radius = 80.0f;
      for (plat::SceneObject* obj : session.scene().AllObjects())
        if (auto* j = obj->activeInHierarchy() ? obj->Get<plat::Joystick>() : nullptr) {
          shown = j->shown;
          radius = std::max(1.0f, j->radius);
          break;
        }
      const plat::RawInput raw = finger.Frame(f, shown, radius, script);
      session.PlayFrame(1.0 / 60.0, raw);
    }
    const game::Ending* e = session.guide().outcome();
    if (e && e->kind == "win") wonOn = n;
    else {
      lastBanner = e ? e->text : "";
      wrong += (wrong.empty() ? "" : "; ") + std::to_string(n) + ": " +
               (e ? e->kind + ": " + e->text : std::string("no ending by frame ") + std::to_string(level.frames));
    }
    if (!scriptsDir.empty()) {
      std::ofstream out(scriptsDir + "/" + level.name + "-" + std::to_string(n) + ".txt");
      out << script;
    }
    if (e) std::fprintf(stderr, "  %s try %d: frame %lld: outcome: %s: %s\n", level.name, n,
                        static_cast<long long>(session.scene().frameCount()), e->kind.c_str(), e->text.c_str());
  }
  std::printf("| %s | %s | %s | %s |\n", level.name, level.how, wonOn ? ("won on try " + std::to_string(wonOn)).c_str() : "not won",
              wrong.empty() ? "-" : wrong.c_str());
  std::fflush(stdout);
  return wonOn ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> only;
  std::string scriptsDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scripts") == 0 && i + 1 < argc) scriptsDir = argv[++i];
    else only.push_back(argv[i]);
  }
  const std::string assets = game::DefaultAssetsDir();
  std::printf("| level | how the newcomer plays | result | what went wrong |\n|---|---|---|---|\n");
  int code = 0;
  for (const Level& l : Levels()) {
    bool wanted = only.empty();
    for (const std::string& n : only) wanted = wanted || n == l.name;
    if (!wanted) continue;
    const int r = Play(assets, l, scriptsDir);
    if (r == 3) return 3;
    if (r != 0) code = 1;
  }
  return code;
}
