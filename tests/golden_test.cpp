// Every catalogued level and input script, played to its last catalogued
// frame, ends in the state tests/data/golden.tsv holds: one table for every
// architecture (docs/determinism.md). A run whose hash moved is named with
// the first frame whose state differs and the objects that differ at the
// first catalogued frame from there on.
//
// tools/golden.sh writes the table anew (GAME_GOLDEN_WRITE names the file
// these tests then write instead of checking); a change to it is a change of
// behaviour, to be reviewed as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "level_play.h"
#include "platform/assets/state_dump.h"

namespace {

struct CataloguedRun {
  std::string level, script;
  std::vector<int64_t> checkpoints;  // the catalogued frames, the last one last
};

void PrintTo(const CataloguedRun& r, std::ostream* os) { *os << r.level << "/" << r.script; }

std::vector<CataloguedRun> CataloguedRuns() {
  std::ifstream f(game::DefaultAssetsDir() + "/menu.json");
  const auto menu = nlohmann::json::parse(f, nullptr, false);
  std::vector<CataloguedRun> runs;
  if (menu.is_discarded()) return runs;
  for (const auto& entry : menu["levels"]) {
    if (!entry.contains("scripts")) continue;
    for (const auto& [script, frames] : entry["scripts"].items()) {
      CataloguedRun r{entry["name"].get<std::string>(), script, frames.get<std::vector<int64_t>>()};
      std::sort(r.checkpoints.begin(), r.checkpoints.end());
      runs.push_back(r);
    }
  }
  return runs;
}

uint64_t Fnv(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v, int digits) {
  char buf[20];
  std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

// What one play gives: the final hash, a 32-bit hash of the whole state
// after each frame, and each object's hash at each catalogued frame.
struct Played {
  int64_t steps = 0;
  uint64_t hash = 0;
  std::string trail;                                   // 8 hex digits a frame
  std::map<int64_t, std::vector<std::string>> paths;   // per checkpoint, dump order
  std::map<int64_t, std::string> objects;              // per checkpoint, 8 hex an object
};

Played Play(const CataloguedRun& r) {
  Played out;
  testing_world::LevelPlay p(r.level, r.script + ".txt", true);
  const int64_t last = r.checkpoints.back();
  for (int64_t f = 1; f <= last; ++f) {
    p.Frames(1);
    const uint64_t h = plat::StateHash(p.scene());
    out.trail += Hex(h & 0xffffffffu, 8);
    if (std::find(r.checkpoints.begin(), r.checkpoints.end(), f) != r.checkpoints.end()) {
      const auto dump = plat::DumpState(p.scene());
      for (const auto& o : dump["objects"]) {
        out.paths[f].push_back(o.value("path", std::string()));
        out.objects[f] += Hex(Fnv(o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) &
                                  0xffffffffu, 8);
      }
    }
    if (f == last) out.hash = h;
  }
  out.steps = p.scene().stepCount();
  return out;
}

// The table: "run" lines with the frame count, steps and hash, "trail"
// lines, "objects" lines (one per catalogued frame).
struct Golden {
  std::map<std::string, std::vector<std::string>> lines;  // "level\tscript" -> its lines' fields
  bool Load(const std::string& path) {
    std::ifstream f(path);
    if (!f) return false;
    std::string line;
    while (std::getline(f, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> fields;
      std::stringstream s(line);
      for (std::string x; std::getline(s, x, '\t');) fields.push_back(x);
      if (fields.size() < 4) continue;
      std::string key = fields[0] + "\t" + fields[1] + "\t" + fields[2];
      if (fields[0] == "objects") key += "\t" + fields[3];
      lines[key] = fields;
    }
    return true;
  }
  const std::vector<std::string>* Find(const std::string& kind, const CataloguedRun& r, const std::string& extra = "") {
    std::string key = kind + "\t" + r.level + "\t" + r.script;
    if (!extra.empty()) key += "\t" + extra;
    auto it = lines.find(key);
    return it == lines.end() ? nullptr : &it->second;
  }
};

const char* kTable = TESTS_DATA_DIR "/golden.tsv";

class GoldenRun : public testing::TestWithParam<CataloguedRun> {};

TEST_P(GoldenRun, EndsInTheStateOfTheTable) {
  const CataloguedRun& r = GetParam();
  const Played got = Play(r);
  const int64_t last = r.checkpoints.back();

  if (const char* out = std::getenv("GAME_GOLDEN_WRITE")) {
    std::ofstream f(out, std::ios::app);
    f << "run\t" << r.level << "\t" << r.script << "\t" << last << "\t" << got.steps << "\t"
      << Hex(got.hash, 16) << "\n";
    f << "trail\t" << r.level << "\t" << r.script << "\t" << got.trail << "\n";
    for (const auto& [frame, hashes] : got.objects)
      f << "objects\t" << r.level << "\t" << r.script << "\t" << frame << "\t" << hashes << "\n";
    return;
  }

  static Golden golden;
  static const bool loaded = golden.Load(kTable);
  ASSERT_TRUE(loaded) << kTable << " is missing: tools/golden.sh writes it";
  const auto* row = golden.Find("run", r);
  ASSERT_NE(row, nullptr) << r.level << "/" << r.script
                          << " is catalogued but not in the table: run tools/golden.sh";
  ASSERT_EQ(row->size(), 6u);
  const std::string want = (*row)[5];
  if ((*row)[3] == std::to_string(last) && want == Hex(got.hash, 16)) {
    EXPECT_EQ((*row)[4], std::to_string(got.steps));
    return;
  }

  // Where it parted: the first frame whose state differs ...
  std::ostringstream why;
  why << r.level << "/" << r.script << " after " << last << " frames (" << got.steps
      << " steps): state " << Hex(got.hash, 16) << ", the table has " << want << " after "
      << (*row)[3] << " frames (" << (*row)[4] << " steps).";
  int64_t first = -1;
  if (const auto* trail = golden.Find("trail", r)) {
    const std::string& t = (*trail)[3];
    for (size_t i = 0; i * 8 < got.trail.size() && i * 8 < t.size(); ++i) {
      if (got.trail.compare(i * 8, 8, t, i * 8, 8) != 0) {
        first = static_cast<int64_t>(i) + 1;
        break;
      }
    }
  }
  if (first > 0) {
    why << "\n  first frame that differs: " << first;
    // ... and the objects that differ at the first catalogued frame from there.
    for (int64_t c : r.checkpoints) {
      if (c < first) continue;
      const auto* o = golden.Find("objects", r, std::to_string(c));
      if (!o || o->size() < 5) break;
      const std::string& theirs = (*o)[4];
      const std::string& ours = got.objects.at(c);
      const auto& paths = got.paths.at(c);
      if (theirs.size() != ours.size()) {
        why << "\n  at frame " << c << ": " << paths.size() << " objects, the table has "
            << theirs.size() / 8;
      }
      std::vector<std::string> differ;
      for (size_t i = 0; i < paths.size() && (i + 1) * 8 <= theirs.size(); ++i)
        if (ours.compare(i * 8, 8, theirs, i * 8, 8) != 0) differ.push_back(paths[i]);
      why << "\n  objects that differ at frame " << c << " (" << differ.size() << " of "
          << paths.size() << "):";
      for (size_t i = 0; i < differ.size() && i < 12; ++i) why << " " << differ[i];
      if (differ.size() > 12) why << " ...";
      break;
    }
  } else {
    why << "\n  every frame's state matches the trail: the table's frame count or steps moved";
  }
  ADD_FAILURE() << why.str() << "\n  A change on purpose: run tools/golden.sh and review the diff.";
}

std::string Name(const testing::TestParamInfo<CataloguedRun>& info) {
  std::string n = info.param.script;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n + "_of_" + info.param.level;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GoldenRun, testing::ValuesIn(CataloguedRuns()), Name);

// The table covers exactly the catalogue: no run left out, none left over.
TEST(GoldenTable, CoversEveryCataloguedRunAndNothingElse) {
  if (std::getenv("GAME_GOLDEN_WRITE")) GTEST_SKIP() << "writing the table";
  Golden golden;
  ASSERT_TRUE(golden.Load(kTable)) << kTable << " is missing: tools/golden.sh writes it";
  const auto runs = CataloguedRuns();
  ASSERT_FALSE(runs.empty());
  size_t rows = 0;
  for (const auto& [key, fields] : golden.lines) rows += fields[0] == "run";
  for (const CataloguedRun& r : runs) EXPECT_NE(golden.Find("run", r), nullptr) << r.level << "/" << r.script;
  EXPECT_EQ(rows, runs.size()) << "the table has runs the catalogue no longer lists: tools/golden.sh";
}

}  // namespace
