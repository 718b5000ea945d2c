// The motion operations and random ranges the behaviours rely on.

#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/core/random.h"

using plat::Quat;
using plat::Vec3;

TEST(Math, MoveTowardsStopsExactlyOnTheTarget) {
  Vec3 p{0, 0, 0};
  const Vec3 target{0.3f, 0.0f, 0.4f};  // 0.5 away
  p = plat::MoveTowards(p, target, 0.2f);
  EXPECT_NEAR(plat::Length(p), 0.2f, 1e-6f);
  p = plat::MoveTowards(p, target, 0.2f);
  p = plat::MoveTowards(p, target, 0.2f);
  EXPECT_EQ(p, target);  // exact, so == comparisons in behaviours hold
  EXPECT_EQ(plat::MoveTowards(target, target, 0.0f), target);
}

TEST(Math, SingleAxisEulerTurnsInTheGameSense) {
  struct Case {
    Vec3 euler, in, out;
  };
  for (Case c : {Case{{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // x: up tips forward (wheel rolls on)
                 Case{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // y: forward swings right
                 Case{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // z: right rolls up
                 Case{{-90, 0, 0}, {0, 0, 1}, {0, 1, 0}}}) {
    Vec3 got = Quat::Euler(c.euler) * c.in;
    EXPECT_NEAR(plat::Distance(got, c.out), 0.0f, 1e-5f);
    Vec3 back = Quat::Euler(c.euler).ToEuler();
    EXPECT_NEAR(plat::Distance(back, c.euler), 0.0f, 1e-3f);
  }
}

TEST(Math, RotateTowardsAndNlerp) {
  Quat a = Quat::Identity();
  Quat b = Quat::Euler(0, 90, 0);
  Quat step = plat::RotateTowards(a, b, 30.0f);
  EXPECT_NEAR(plat::Angle(a, step), 30.0f, 1e-3f);
  EXPECT_EQ(plat::RotateTowards(step, b, 60.1f), b);  // within reach: exactly on it
  EXPECT_EQ(plat::Nlerp(a, b, 3.0f), b);  // t is clamped: 3 gives the target
  EXPECT_EQ(plat::Nlerp(a, b, -1.0f), a);
  EXPECT_NEAR(plat::Angle(a, plat::Nlerp(a, b, 0.5f)), 45.0f, 1e-2f);
}

TEST(Math, LookRotationUsesWorldUp) {
  Quat q = Quat::LookRotation({1, 0, 1});
  Vec3 f = q * Vec3::Forward();
  EXPECT_NEAR(f.x, 0.70710678f, 1e-5f);
  EXPECT_NEAR(f.z, 0.70710678f, 1e-5f);
  EXPECT_NEAR((q * Vec3::Up()).y, 1.0f, 1e-5f);
  Vec3 down = Quat::LookRotation({0, -1, 0}) * Vec3::Forward();  // degenerate: still a rotation
  EXPECT_NEAR(down.y, -1.0f, 1e-5f);
}

TEST(Random, RangesAndRepeatability) {
  plat::Random r(42), again(42);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    float f = r.RangeFloat(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    ASSERT_EQ(f, again.RangeFloat(-2.0f, 3.0f));
    int32_t k = r.RangeInt(0, 3);
    ASSERT_EQ(k, again.RangeInt(0, 3));
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 3);  // b is excluded
    sawLow = sawLow || k == 0;
    sawHigh = sawHigh || k == 2;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(r.RangeInt(5, 5), 5);
  EXPECT_EQ(r.RangeFloat(1.5f, 1.5f), 1.5f);
  plat::Random other(43);
  EXPECT_NE(plat::Random(42).NextU32(), other.NextU32());
}
