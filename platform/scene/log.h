#pragma once
// The engine log that behaviours write marker lines to, and the journal: the
// timeline of what a viewer would notice (cuts, slow motion, spawns, ...),
// which the runner prints and tests read.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace plat {

class SceneObject;

// Error messages carry names, keys and text straight from files and command
// lines; control characters there (a newline in a key) would split one error
// over several lines. This escapes them as \n, \t, \r or \u00XX, and each
// byte that is not part of well-formed UTF-8 as \xXX, so the line is text.
std::string OneLine(const std::string& text);

class Log {
 public:
  void Write(const std::string& line) { lines_.push_back(line); }
  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(const std::string& line) const;

  // The texts behaviours write for an object or a point.
  static std::string Describe(const SceneObject& object);
  static std::string Describe(const Vec3& point);

 private:
  std::vector<std::string> lines_;
};

struct JournalEntry {
  int64_t frame = 0;  // frame during which it happened (0 = before the first frame)
  int64_t step = 0;   // physics steps completed before it, plus the one running
  std::string text;
};

class Journal {
 public:
  void Add(int64_t frame, int64_t step, std::string text) {
    entries_.push_back({frame, step, std::move(text)});
  }
  const std::vector<JournalEntry>& entries() const { return entries_; }

 private:
  std::vector<JournalEntry> entries_;
};

}  // namespace plat
