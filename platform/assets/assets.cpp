#include "platform/assets/assets.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/log.h"

namespace plat {

using nlohmann::ordered_json;

namespace {

std::string Join(const std::string& a, const std::string& b) {
  return a.empty() ? b : a + ": " + b;
}

}  // namespace

bool IsSafeAssetName(const std::string& name) {
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  if (name.find("..") != std::string::npos) return false;
  for (char ch : name) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '_' || ch == ' ' || ch == '.' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

std::string DescribeJson(const ordered_json& v) {
  switch (v.type()) {
    case ordered_json::value_t::null:
      return "null";
    case ordered_json::value_t::boolean:
      return "boolean";
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
      return "integer";
    case ordered_json::value_t::number_float:
      return "number";
    case ordered_json::value_t::string:
      return "string";
    case ordered_json::value_t::array:
      return "array of " + std::to_string(v.size());
    case ordered_json::value_t::object:
      return "object";
    default:
      return "binary";
  }
}

bool JsonToFloat(const ordered_json& v, float& out) {
  if (!v.is_number()) return false;
  // Anything a float cannot hold would turn into infinity and poison the
  // simulation far from the line that caused it.
  return ToFiniteFloat(v.get<double>(), out);
}

std::string DescribeNumbers(const ordered_json& v, size_t size) {
  if (v.is_array() && v.size() == size) {
    for (size_t i = 0; i < size; ++i) {
      float f = 0.0f;
      if (!JsonToFloat(v[i], f))
        return "array with " +
               (v[i].is_number() ? std::string("a number too large") : DescribeJson(v[i])) +
               " at [" + std::to_string(i) + "]";
    }
  }
  return DescribeJson(v);
}

Assets::Assets(AssetReaderPtr reader) : reader_(std::move(reader)) {}

namespace {

bool FileFor(const char* folder, const char* what, const std::string& name, std::string& file,
             std::string& error) {
  if (!IsSafeAssetName(name)) {
    // The name is quoted as JSON so control characters cannot break the line.
    error =
        std::string("bad ") + what + " name " +
        ordered_json(name).dump(-1, ' ', true, ordered_json::error_handler_t::replace) +
        ": use letters, digits, '_', ' ', '.' and '-', not starting with '.' and without \"..\"";
    return false;
  }
  file = std::string(folder) + "/" + name + ".json";
  return true;
}

}  // namespace

bool Assets::LevelFile(const std::string& name, std::string& file, std::string& error) {
  return FileFor("levels", "level", name, file, error);
}

bool Assets::TemplateFile(const std::string& name, std::string& file, std::string& error) {
  return FileFor("templates", "template", name, file, error);
}

bool Assets::ReadIfPresent(const std::string& file, std::string& text, std::string& error) const {
  error.clear();
  std::string why;
  switch (reader_ ? reader_->Read(file, text, why) : AssetReader::Status::kFailed) {
    case AssetReader::Status::kRead:
      return true;
    case AssetReader::Status::kMissing:
      return false;
    case AssetReader::Status::kFailed:
      break;
  }
  error = file + ": " + (reader_ ? why : "no assets to read from");
  return false;
}

bool Assets::Read(const std::string& file, std::string& text, std::string& error) const {
  if (ReadIfPresent(file, text, error)) return true;
  if (error.empty()) error = file + ": file not found";
  return false;
}

bool Assets::AnimationFile(const std::string& name, std::string& file, std::string& error) {
  return FileFor("animations", "animation", name, file, error);
}

std::vector<std::string> Assets::ListLevels() const {
  std::vector<std::string> names;
  if (!reader_) return names;
  for (const std::string& f : reader_->List("levels")) {
    const size_t dot = f.size() > 5 ? f.size() - 5 : std::string::npos;
    if (dot == std::string::npos || f.compare(dot, 5, ".json") != 0) continue;
    const std::string name = f.substr(0, dot);
    if (IsSafeAssetName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// "LABEL:LINE:COL" of the byte at `stop`: editors want line and column.
std::string Located(const std::string& text, const std::string& label, size_t stop) {
  stop = std::min(stop, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < stop; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return label + ":" + std::to_string(line) + ":" + std::to_string(stop - lineStart + 1);
}

// The offset of the bracket that opens nesting level kMaxJsonNesting + 1,
// or npos. Brackets inside strings do not count; the rest of the syntax is
// the parser's business.
size_t TooDeep(const std::string& text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (inString) {
      if (ch == '\\') {
        ++i;
      } else if (ch == '"') {
        inString = false;
      }
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > kMaxJsonNesting) return i;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return std::string::npos;
}

// Keys already read in each object still open, innermost last; a key met
// twice stops the parse. The sets are kept for the next object at the same
// depth, so a file's objects cost no allocation each.
class KeyCheck {
 public:
  struct Duplicate {
    size_t ordinal;  // of the key among all keys of the file, from 1
    std::string key;
  };

  bool operator()(int, ordered_json::parse_event_t event, ordered_json& parsed) {
    switch (event) {
      case ordered_json::parse_event_t::object_start:
        if (open_.size() <= depth_) open_.emplace_back();
        open_[depth_++].clear();
        break;
      case ordered_json::parse_event_t::object_end:
        --depth_;
        break;
      case ordered_json::parse_event_t::key:
        ++keys_;
        if (!open_[depth_ - 1].insert(parsed.get_ref<const std::string&>()).second)
          throw Duplicate{keys_, parsed.get<std::string>()};
        break;
      default:
        break;
    }
    return true;
  }

 private:
  std::vector<std::unordered_set<std::string>> open_;
  size_t depth_ = 0;
  size_t keys_ = 0;
};

// The offset of the opening quote of the file's `ordinal`th key. Only called
// on text the parser read up to that key, so every string there is closed
// and a string followed by ':' is a key.
size_t KeyOffset(const std::string& text, size_t ordinal) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    const size_t start = i;
    for (++i; i < text.size() && text[i] != '"'; ++i)
      if (text[i] == '\\') ++i;
    size_t next = i + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t' ||
                                  text[next] == '\n' || text[next] == '\r'))
      ++next;
    if (next < text.size() && text[next] == ':' && ++seen == ordinal) return start;
  }
  return text.size();
}

}  // namespace

bool ParseAssetJson(const std::string& text, const std::string& label, ordered_json& out,
                    std::string& error) {
  if (const size_t deep = TooDeep(text); deep != std::string::npos) {
    error = OneLine(Located(text, label, deep)) + ": arrays and objects nest deeper than " +
            std::to_string(kMaxJsonNesting);
    return false;
  }
  try {
    // A key written twice would otherwise keep only its last value, and a
    // level maker's typo would vanish without a word.
    out = ordered_json::parse(text, KeyCheck());
    return true;
  } catch (const KeyCheck::Duplicate& d) {
    error = OneLine(Located(text, label, KeyOffset(text, d.ordinal)) + ": duplicate key " +
                    ordered_json(d.key).dump(-1, ' ', false, ordered_json::error_handler_t::replace) +
                    ": a key may appear only once in an object");
    return false;
  } catch (const ordered_json::parse_error& e) {
    // The library counts the byte it stopped at.
    const size_t stop = e.byte == 0 ? 0 : e.byte - 1;
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    const size_t sep = what.find(": ", bracket == std::string::npos ? 0 : bracket);
    if (sep != std::string::npos) what = what.substr(sep + 2);
    error = OneLine(Located(text, label, stop) + ": malformed JSON: " + what);
    return false;
  } catch (const ordered_json::exception& e) {
    // A number past what a double holds is refused as out of range, with no
    // position.
    std::string what = e.what();
    const size_t bracket = what.find("] ");
    if (bracket != std::string::npos) what = what.substr(bracket + 2);
    error = OneLine(label + ": malformed JSON: " + what);
    return false;
  }
}

bool Assets::LoadSettings(SceneSettings& out, std::string& error) const {
  const std::string label = "project.json";
  std::string text;
  if (!ReadIfPresent(label, text, error)) return error.empty();
  return ParseSettings(text, label, out, error);
}

bool ParseSettings(const std::string& text, const std::string& label, SceneSettings& out,
                   std::string& error) {
  ordered_json doc;
  if (!ParseAssetJson(text, label, doc, error)) return false;
  if (!doc.is_object()) {
    error = Join(label, "expected an object, got " + DescribeJson(doc));
    return false;
  }
  SceneSettings s = out;
  for (const auto& [key, v] : doc.items()) {
    const std::string where = label + ": " + OneLine(key);
    if (key == "fixedStep") {
      if (!JsonToFloat(v, s.fixedStep) || s.fixedStep <= 0.0f || s.fixedStep > kMaxFixedStep) {
        error = where + ": expected a number above 0 and at most " + FormatFloat(kMaxFixedStep) +
                ", got " + (v.is_number() ? OneLine(v.dump()) : DescribeJson(v));
        return false;
      }
    } else if (key == "maxStepsPerFrame") {
      if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 1000) {
        error = where + ": expected an integer from 1 to 1000, got " + DescribeJson(v);
        return false;
      }
      s.maxStepsPerFrame = static_cast<int32_t>(v.get<int64_t>());
    } else if (key == "gravity") {
      Vec3& g = s.physics.gravity;
      if (!v.is_array() || v.size() != 3 || !JsonToFloat(v[0], g.x) || !JsonToFloat(v[1], g.y) ||
          !JsonToFloat(v[2], g.z)) {
        error = where + ": expected [x, y, z], got " + DescribeNumbers(v, 3);
        return false;
      }
      if (!(Length(g) <= kMaxGravity)) {
        error = where + ": " + FormatVec3(g) + " is stronger than " + FormatFloat(kMaxGravity) +
                ", more than the physics simulates soundly";
        return false;
      }
    } else if (key == "screenSize") {
      Vec2& sz = s.screenSize;
      if (!v.is_array() || v.size() != 2 || !JsonToFloat(v[0], sz.x) || !JsonToFloat(v[1], sz.y) ||
          sz.x <= 0.0f || sz.y <= 0.0f) {
        error = where + ": expected [width, height] above 0, got " + DescribeNumbers(v, 2);
        return false;
      }
    } else if (key == "defaultLevel") {
      // Read by the runner to pick a level; only its shape matters here.
      if (!v.is_string() || !IsSafeAssetName(v.get<std::string>())) {
        error = where + ": expected a level name, got " + DescribeJson(v);
        return false;
      }
    } else {
      error = where + ": unknown setting";
      return false;
    }
  }
  out = s;
  return true;
}

}  // namespace plat
