/*
 * Reads a level's hint, endings and cues from JSON, then follows a running scene to decide when
 * they apply. ParseLevelGuide checks the document and builds condition trees, and
 * GuideState::Start binds a tracer to each field condition in them. Holds finds those tracers by
 * counting alone, so it must visit conditions in the order Bind did. AfterStep counts new journal
 * lines, latches an ending and announces it after its delay; AfterFrame notes touches and aims the
 * arrow, using those same counts. The scene is held by address and must outlive the state.
 */
#include "app/level_guide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/assets/scene_loader.h"
#include "platform/assets/state_dump.h"
#include "platform/render/renderer.h"

namespace game {

using nlohmann::ordered_json;

namespace {

// A short line: the hint and the banner are one line on a phone screen.
constexpr size_t kMaxText = 60;

// Builds one condition and recurses for not, all and any. `where` grows on the way down, so an
// error reads like "endings[0].when.all[1]: ..."; the caller puts the file name in front. After a
// failure `out` may be half filled.
bool ParseCondition(const ordered_json& j, const std::string& where, EndCondition& out, std::string& error,
                    int depth) {
  auto fail = [&](const std::string& what) {
    error = where + ": " + what;
    return false;
  };
  // The outermost condition has depth 0, so nine levels pass and a tenth is refused. This also
  // bounds the recursion in Bind and Holds.
  if (depth > 8) return fail("conditions nested too deep");
  if (!j.is_object() || j.empty()) return fail("expected a condition, got " + plat::DescribeJson(j));
  // The index found here is cast to EndCondition::Kind below, so the order must match that enum. A
  // new kind also needs the loop bound and `names` changed.
  const char* kinds[] = {"field", "log", "timeline", "step", "all", "any", "not", "inside"};
  const std::string names = "field, log, timeline, step, all, any, not, inside";
  int found = -1;
  for (int i = 0; i < 8; ++i)
    if (j.contains(kinds[i])) {
      if (found >= 0) return fail("one of " + names + "; got both " + kinds[found] + " and " + kinds[i]);
      found = i;
    }
  if (found < 0) return fail("expected one of " + names);
  // Counts the keys this kind accepts. The final size check compares it with the object, so a
  // stray key is refused: a log with times has 2, without it 1.
  size_t keys = 1;
  out = EndCondition{};
  out.kind = static_cast<EndCondition::Kind>(found);
  const ordered_json& v = j[kinds[found]];
  switch (out.kind) {
    case EndCondition::kField: {
      if (!v.is_string() || v.get<std::string>().empty()) return fail("field: expected a trace column");
      out.column = v.get<std::string>();
      // Same order as EndCondition::Compare, since this index is cast too.
      const char* compares[] = {"is", "isNot", "atLeast", "atMost"};
      int c = -1;
      for (int i = 0; i < 4; ++i)
        if (j.contains(compares[i])) {
          if (c >= 0) return fail("one comparison a condition");
          c = i;
        }
      if (c < 0) return fail("field: expected is, isNot, atLeast or atMost");
      out.compare = static_cast<EndCondition::Compare>(c);
      out.value = j[compares[c]];
      // atLeast and atMost take only numbers; is and isNot also take booleans and strings. Holds
      // relies on this and never has to order two strings.
      const bool ordered = out.compare == EndCondition::kAtLeast || out.compare == EndCondition::kAtMost;
      if (ordered ? !out.value.is_number() : !(out.value.is_number() || out.value.is_boolean() || out.value.is_string()))
        return fail(std::string(compares[c]) + ": expected " + (ordered ? "a number" : "a number, true/false or a string") +
                    ", got " + plat::DescribeJson(out.value));
      // Returns here with its own size check, so the `keys` count does not apply to fields.
      if (j.size() != 2) return fail("field: only the column and one comparison");
      return true;
    }
    case EndCondition::kLog:
    case EndCondition::kTimeline:
      if (!v.is_string() || v.get<std::string>().empty()) return fail(std::string(kinds[found]) + ": expected a line");
      out.text = v.get<std::string>();
      if (j.contains("times")) {
        ++keys;
        if (!j["times"].is_number_integer() || j["times"].get<int64_t>() < 1)
          return fail("times: expected a whole number from 1");
        out.times = j["times"].get<int64_t>();
      }
      break;
    case EndCondition::kInside: {
      if (!v.is_string() || v.get<std::string>().empty()) return fail("inside: expected an object path");
      out.text = v.get<std::string>();
      // The box is required, so its key is counted before it is checked.
      ++keys;
      auto vec = [](const ordered_json& a, plat::Vec3& p) {
        if (!a.is_array() || a.size() != 3) return false;
        for (const auto& x : a)
          if (!x.is_number()) return false;
        p = {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
        return true;
      };
      if (!j.contains("box") || !j["box"].is_array() || j["box"].size() != 2 || !vec(j["box"][0], out.boxMin) ||
          !vec(j["box"][1], out.boxMax))
        return fail("box: expected [[x, y, z], [x, y, z]], the lower and upper corners");
      // Equal corners are allowed and give a flat box, which can still be met because Holds counts
      // the edges as inside.
      if (out.boxMin.x > out.boxMax.x || out.boxMin.y > out.boxMax.y || out.boxMin.z > out.boxMax.z)
        return fail("box: the first corner is the lower one");
      break;
    }
    case EndCondition::kNot: {
      EndCondition part;
      if (!ParseCondition(v, where + ".not", part, error, depth + 1)) return false;
      // Exactly one part is stored, which is why Holds may read parts[0] unchecked.
      out.parts.push_back(std::move(part));
      break;
    }
    case EndCondition::kStep:
      if (!v.is_number_integer() || v.get<int64_t>() < 0) return fail("step: expected a whole number of steps");
      out.steps = v.get<int64_t>();
      break;
    case EndCondition::kAll:
    case EndCondition::kAny:
      // An empty array is refused because Holds would make an empty "all" true at once and an
      // empty "any" false forever.
      if (!v.is_array() || v.empty()) return fail(std::string(kinds[found]) + ": expected an array of conditions");
      for (size_t i = 0; i < v.size(); ++i) {
        EndCondition part;
        if (!ParseCondition(v[i], where + "." + kinds[found] + "[" + std::to_string(i) + "]", part, error, depth + 1))
          return false;
        out.parts.push_back(std::move(part));
      }
      break;
  }
  if (j.size() != keys) return fail("one kind of condition an object");
  return true;
}

bool ShortText(const ordered_json& j, const std::string& where, std::string& out, std::string& error) {
  if (!j.is_string() || j.get<std::string>().empty()) {
    error = where + ": expected a short line of text";
    return false;
  }
  out = j.get<std::string>();
  // Printed in the timeline as it is, so no control characters either.
  const bool control = std::any_of(out.begin(), out.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
  // The size is in bytes, so a two-byte UTF-8 letter uses two of the 60.
  if (out.size() > kMaxText || control) {
    error = where + ": one line of at most " + std::to_string(kMaxText) + " characters, no control characters";
    return false;
  }
  return true;
}

}  // namespace

// The hint, endings and cues are each optional, and a document without them gives an empty guide.
// `out` is reset first, and on failure it keeps the entries read so far, so use it only after
// true.
bool ParseLevelGuide(const ordered_json& doc, const std::string& file, LevelGuide& out, std::string& error) {
  out = LevelGuide{};
  if (!doc.is_object()) return true;  // the loader has said what is wrong with it
  const std::string at = file + ": ";
  if (doc.contains("hint") && !ShortText(doc["hint"], "hint", out.hint, error)) {
    error = at + error;
    return false;
  }
  // A named static gives the reference below something lasting to bind to when there are no
  // endings, and lets both branches avoid a copy.
  static const ordered_json kNone = ordered_json::array();
  const ordered_json& list = doc.contains("endings") ? doc["endings"] : kNone;
  if (!list.is_array()) {
    error = at + "endings: expected an array of endings";
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = "endings[" + std::to_string(i) + "]";
    const ordered_json& e = list[i];
    Ending end;
    auto fail = [&](const std::string& what) {
      error = at + where + what;
      return false;
    };
    if (!e.is_object()) return fail(": expected an object");
    // Unknown keys are errors, so a misspelt "after" is reported instead of silently giving no
    // delay.
    for (const auto& [key, value] : e.items())
      if (key != "kind" && key != "text" && key != "when" && key != "after" && key != "banner")
        return fail(": " + key + ": unknown key (an ending has kind, text, when, after, banner)");
    if (!e.contains("kind") || !e["kind"].is_string()) return fail(".kind: expected win, lose or done");
    end.kind = e["kind"].get<std::string>();
    if (end.kind != "win" && end.kind != "lose" && end.kind != "done")
      return fail(".kind: expected win, lose or done, got \"" + end.kind + "\"");
    if (!e.contains("text") || !ShortText(e["text"], where + ".text", end.text, error)) {
      if (error.empty()) error = where + ".text: expected a short line of text";
      error = at + error;
      return false;
    }
    if (!e.contains("when")) return fail(".when: expected a condition");
    if (!ParseCondition(e["when"], where + ".when", end.when, error, 0)) {
      error = at + error;
      return false;
    }
    if (e.contains("after")) {
      if (!e["after"].is_number_integer() || e["after"].get<int64_t>() < 0 || e["after"].get<int64_t>() > 100000)
        return fail(".after: expected a whole number of steps from 0");
      // Steps between the ending being reached and being shown, 0 to 100000.
      end.after = e["after"].get<int64_t>();
    }
    if (e.contains("banner")) {
      if (!e["banner"].is_string() || (e["banner"] != "top" && e["banner"] != "bottom"))
        return fail(".banner: expected \"top\" or \"bottom\"");
      end.top = e["banner"] == "top";
    }
    out.endings.push_back(std::move(end));
  }
  if (!doc.contains("cues")) return true;
  const ordered_json& cues = doc["cues"];
  if (!cues.is_array()) {
    error = at + "cues: expected an array of cues";
    return false;
  }
  for (size_t i = 0; i < cues.size(); ++i) {
    const std::string where = "cues[" + std::to_string(i) + "]";
    const ordered_json& c = cues[i];
    Cue cue;
    // Cues come in two shapes. A pointer cue has no condition, and the later code tells it apart
    // by its non-empty pointTo.
    if (c.is_object() && c.contains("pointTo")) {
      // Refusing empty strings here lets an empty `from` or `pointTo` mean "not given" later on.
      for (const auto& [k, v] : c.items())
        if ((k != "pointTo" && k != "until" && k != "from") || !v.is_string() || v.get<std::string>().empty()) {
          error = at + where + ": expected {\"pointTo\": NAME, \"until\": WORD, \"from\": PATH} (names)";
          return false;
        }
      if (!c.contains("until")) {
        error = at + where + ": a pointer needs \"until\"";
        return false;
      }
      cue.pointTo = c["pointTo"].get<std::string>();
      cue.until = c["until"].get<std::string>();
      if (c.contains("from")) cue.from = c["from"].get<std::string>();
      out.cues.push_back(std::move(cue));
      continue;
    }
    // Size 2 together with both names rules out any other key.
    if (!c.is_object() || c.size() != 2 || !c.contains("text") || !c.contains("when")) {
      error = at + where + ": expected {\"text\": ..., \"when\": ...}";
      return false;
    }
    if (!ShortText(c["text"], where + ".text", cue.text, error) ||
        !ParseCondition(c["when"], where + ".when", cue.when, error, 0)) {
      error = at + error;
      return false;
    }
    out.cues.push_back(std::move(cue));
  }
  return true;
}

// ---------------------------------------------------------------- GuideState

struct GuideState::Probe {
  // Bind accepts exactly one column, so Line() carries a single value for Holds to read.
  plat::Tracer tracer;
};

// Appends one probe for each field condition, depth first and in the order the parts are listed.
// Changing this order without changing Holds would make conditions read each other's columns.
bool GuideState::Bind(const EndCondition& c, std::string& error) {
  if (c.kind == EndCondition::kField) {
    auto p = std::make_shared<Probe>();
    if (!p->tracer.Parse(*scene_, c.column, error)) return false;
    if (p->tracer.size() != 1) {
      error = c.column + ": one column a condition";
      return false;
    }
    probes_.push_back(std::move(p));
  }
  for (const EndCondition& part : c.parts)
    if (!Bind(part, error)) return false;
  return true;
}

// Can be called again for another run, since everything is reset first. On false the state is only
// partly bound and must be started again before it is stepped.
bool GuideState::Start(const LevelGuide& guide, plat::Scene& scene, std::string& error) {
  *this = GuideState{};
  guide_ = guide;
  scene_ = &scene;
  hint_ = guide.hint;
  for (size_t i = 0; i < guide_.endings.size(); ++i)
    if (!Bind(guide_.endings[i].when, error)) {
      error = "endings[" + std::to_string(i) + "].when: " + error;
      return false;
    }
  // The endings' probes end here and the cues' begin. With three field conditions in the endings,
  // the first cue field uses probe 3.
  cueProbes_ = probes_.size();
  for (size_t i = 0; i < guide_.cues.size(); ++i)
    if (guide_.cues[i].pointTo.empty() && !Bind(guide_.cues[i].when, error)) {
      error = "cues[" + std::to_string(i) + "].when: " + error;
      return false;
    }
  return true;
}

// `probe` is the index of the next field condition's tracer. It moves on by one at each field,
// whatever the result, and the caller passes the same variable through a whole list.
bool GuideState::Holds(const EndCondition& c, size_t& probe) const {
  switch (c.kind) {
    case EndCondition::kField: {
      const std::string line = probes_[probe++]->tracer.Line();
      // Takes what follows the first tab. Without a tab, npos + 1 wraps to 0 and the whole line is
      // used.
      const std::string text = line.substr(line.find('\t') + 1);
      // A missing value fails even isNot, though a "not" around the condition turns that into
      // true.
      if (text == "-") return false;  // gone
      // Comparing the equality with "is it kIs" covers both cases: equal texts satisfy is,
      // different texts satisfy isNot.
      if (c.value.is_string()) return (text == c.value.get<std::string>()) == (c.compare == EndCondition::kIs);
      if (c.value.is_boolean())
        return (text == (c.value.get<bool>() ? "true" : "false")) == (c.compare == EndCondition::kIs);
      char* end = nullptr;
      const double have = std::strtod(text.c_str(), &end);
      // The whole text must be a number, so trailing characters make each numeric comparison
      // false, isNot included.
      if (end == text.c_str() || *end != '\0') return false;  // not a number: a vector, a name
      const double want = c.value.get<double>();
      switch (c.compare) {
        case EndCondition::kIs: return have == want;
        case EndCondition::kIsNot: return have != want;
        case EndCondition::kAtLeast: return have >= want;
        case EndCondition::kAtMost: return have <= want;
      }
      return false;
    }
    case EndCondition::kLog:
    case EndCondition::kTimeline: {
      // The whole journal line must match. A log condition looks for its text behind "log: ", a
      // timeline condition for the text as written.
      const auto it = events_.find(c.kind == EndCondition::kLog ? "log: " + c.text : c.text);
      return it != events_.end() && it->second >= c.times;
    }
    case EndCondition::kInside: {
      plat::SceneObject* o = scene_->FindByPath(c.text);
      // A missing or inactive object counts as outside, so "not inside" holds for it.
      if (!o || !o->activeInHierarchy()) return false;
      const plat::Vec3 p = o->position();
      // Tests the object's position only, not its extent; all six faces belong to the box.
      return p.x >= c.boxMin.x && p.x <= c.boxMax.x && p.y >= c.boxMin.y && p.y <= c.boxMax.y &&
             p.z >= c.boxMin.z && p.z <= c.boxMax.z;
    }
    case EndCondition::kNot: return !Holds(c.parts[0], probe);
    case EndCondition::kStep: return scene_->stepCount() >= c.steps;
    case EndCondition::kAll: {
      bool all = true;
      for (const EndCondition& p : c.parts) all = Holds(p, probe) && all;  // every part, so probes stay in order
      return all;
    }
    case EndCondition::kAny: {
      bool any = false;
      // Holds stands before || for the same reason. With two fields of which the first is true,
      // stopping early would leave `probe` at 1, and the next condition would read the second
      // field's column.
      for (const EndCondition& p : c.parts) any = Holds(p, probe) || any;
      return any;
    }
  }
  return false;
}

void GuideState::AfterFrame(const plat::RawInput& raw, double dt) {
  if (!scene_) return;
  shownFor_ += dt;
  // touched_ is only ever set here; a new Start clears it.
  if (raw.pressEvent || raw.pointerDown || raw.sliderSet || raw.joystick.x != 0.0f || raw.joystick.y != 0.0f)
    touched_ = true;
  for (const auto& [name, v] : raw.axes)
    if (v != 0.0f) touched_ = true;
  // Rebuilt each frame, so the arrow goes away by itself once no cue asks for it or an ending is
  // reached.
  pointer_ = Pointer{};
  if (reached_ >= 0 || shown_ >= 0) return;
  // The first cue that yields a direction wins, so the order in the list is the priority.
  for (const Cue& c : guide_.cues)
    if (!c.pointTo.empty() && PointAt(c)) return;
}

bool GuideState::Reached(const Cue& c, const std::string& path) const {
  const std::string line = c.until + " " + path;
  const auto it = events_.lower_bound(line);  // the line itself, then its children's, sort after it
  // The path must end there or go on with a slash. With until "took", "took Coin1" and "took
  // Coin1/Body" count for Coin1, but "took Coin10" does not.
  return it != events_.end() && it->first.compare(0, line.size(), line) == 0 &&
         (it->first.size() == line.size() || it->first[line.size()] == '/');
}

// Aims the arrow at the nearest matching object not yet reached, and returns true only when it has
// set pointer_.
bool GuideState::PointAt(const Cue& c) {
  const plat::Vec2 screen = scene_->settings().screenSize;
  if (screen.x <= 0.0f || screen.y <= 0.0f) return false;
  const plat::render::ViewSetup v = plat::render::ComputeView(*scene_, screen.x / screen.y);
  if (!v.valid) return false;
  plat::SceneObject* from = c.from.empty() ? nullptr : scene_->FindByPath(c.from);
  // Nearness is measured from the `from` object when it is given and found, otherwise from the
  // camera's eye. The arrow's direction comes from the camera's view either way.
  const plat::Vec3 origin = from ? from->position() : v.eye;
  float best = -1.0f;
  plat::Vec2 dir;
  for (plat::SceneObject* o : scene_->AllObjects()) {
    // Only active objects without a parent count, and the name need only begin with pointTo:
    // "Coin" also takes "Coin2".
    if (o->parent() || !o->activeInHierarchy() || o->name().rfind(c.pointTo, 0) != 0) continue;
    if (Reached(c, o->path())) continue;
    float w = 0.0f;
    const plat::Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, o->position(), &w);
    // Ends the search even if a nearer object was already chosen: with one target on screen the
    // player needs no arrow.
    if (w > 0.0f && std::fabs(ndc.x) <= 1.0f && std::fabs(ndc.y) <= 1.0f) return false;  // one is in sight
    const plat::Vec3 d = o->position() - origin;
    // The squared distance is enough for comparing. The -1 in `best` means none yet, and on a tie
    // the earlier object stays.
    const float dist = d.x * d.x + d.y * d.y + d.z * d.z;
    if (best >= 0.0f && dist >= best) continue;
    best = dist;
    // Behind the eye the projection mirrors: the lateral offset (clip x)
    // still says which side, and it lies below the view.
    if (w > 0.0f)
      dir = {ndc.x * screen.x, ndc.y * screen.y};
    else
      dir = {ndc.x * w * screen.x, -(std::fabs(ndc.y * w) + std::fabs(w)) * screen.y};
  }
  // dir was scaled by the screen size so that both axes are in pixels. An ndc of (2, 1) on a 720
  // by 1280 screen gives (1440, 1280), which normalises to about (0.75, 0.66).
  const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  if (best < 0.0f || len <= 0.0f) return false;
  pointer_.shown = true;
  pointer_.dir = {dir.x / len, dir.y / len};
  return true;
}

void GuideState::AfterStep() {
  // Once an ending is shown nothing more is evaluated, so the outcome is final until the next
  // Start.
  if (!scene_ || shown_ >= 0) {
    cue_.clear();
    return;
  }
  const auto& entries = scene_->journal().entries();
  // seen_ persists between calls, so each journal entry is counted once. Counting comes first, so
  // the conditions below see this step's lines.
  for (; seen_ < entries.size(); ++seen_) ++events_[entries[seen_].text];
  if (reached_ < 0) {
    size_t probe = 0;
    for (size_t i = 0; i < guide_.endings.size(); ++i)
      if (Holds(guide_.endings[i].when, probe) && reached_ < 0) {
        reached_ = static_cast<int>(i);
        // The delay counts from this step, and the ending stays reached even if its condition
        // stops holding.
        reachedStep_ = scene_->stepCount();
      }
  }
  // Cues stop once an ending is reached: the tap no longer matters.
  cue_.clear();
  size_t probe = cueProbes_;
  for (const Cue& c : guide_.cues)
    if (c.pointTo.empty() && Holds(c.when, probe) && cue_.empty() && reached_ < 0) cue_ = c.text;
  // With an `after` of 0 this passes in the step that reached the ending; reached at step 100 with
  // `after` 50, it waits for step 150.
  if (reached_ >= 0 && scene_->stepCount() >= reachedStep_ + guide_.endings[static_cast<size_t>(reached_)].after) {
    shown_ = reached_;
    outcomeFrame_ = scene_->frameCount();
    outcomeStep_ = scene_->stepCount();
    // Written once, since later calls return at the top; for the same reason this line never
    // enters events_.
    scene_->journal().Add(outcomeFrame_, outcomeStep_, "outcome: " + OutcomeLine());
  }
}

// Gives "win: TEXT" for a win, and an empty string while there is no outcome.
std::string GuideState::OutcomeLine() const {
  const Ending* e = outcome();
  return e ? e->kind + ": " + e->text : std::string();
}

}  // namespace game
