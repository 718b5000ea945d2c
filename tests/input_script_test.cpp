// Input scripts: what a script line means frame by frame, and bad lines.

#include <gtest/gtest.h>

#include "app/input_script.h"
#include "platform/scene/input.h"

// Parsed script text is replayed in two stages: Apply writes a frame's commands into a RawInput
// that is kept between frames, and Input::Sample then derives the held state and the press and
// release edges from it. Frames are applied in rising order from 1, with each Apply before its
// Sample. Bad text is checked through Parse's return value and its error, which starts with the
// name passed in and the line number.
TEST(InputScript, HoldsValuesUntilChangedAndGivesEdgesOnTheirFrames) {
  game::InputScript s;
  std::string err;
  ASSERT_TRUE(s.Parse("# hold for 90 frames\n1 press\n1 pointer 10 20\n"
                      "5 joystick 0.5 -1  # trailing comment\n91 release\n"
                      "100 axis Horizontal -1\n101 slider 0.25\n102 dt 0.05\n",
                      "t", err))
      << err;
  plat::RawInput raw;
  plat::Input in;
  int held = 0, pressed = 0, released = 0;
  for (int64_t f = 1; f <= 102; ++f) {
    double dt = s.Apply(f, raw, 1.0 / 60.0);
    in.Sample(raw);
    // Adds 1 for each held frame: pressed on 1 and released on 91 gives frames 1 to 90, so the
    // release frame itself doesn't count.
    held += in.PointerHeld();
    if (in.PointerPressed()) pressed = static_cast<int>(f);
    if (in.PointerReleased()) released = static_cast<int>(f);
    // The dt command belongs to frame 102, so frame 101 must still return the default step passed
    // to Apply.
    if (f == 101) {
      EXPECT_DOUBLE_EQ(dt, 1.0 / 60.0);
    }
    if (f == 102) {
      EXPECT_NEAR(dt, 0.05, 1e-7);
    }
  }
  EXPECT_EQ(held, 90);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(released, 91);
  // Set once on frame 1, the pointer still reads the same after frame 102.
  EXPECT_EQ(in.PointerPosition().x, 10.0f);
  EXPECT_EQ(raw.joystick.y, -1.0f);
  EXPECT_EQ(in.Axis("Horizontal"), -1.0f);
  EXPECT_EQ(in.Axis("Vertical"), 0.0f);
  EXPECT_TRUE(raw.sliderSet);
  EXPECT_EQ(raw.slider, 0.25f);
  EXPECT_EQ(s.lastFrame(), 102);
}

TEST(InputScript, PressAndReleaseInOneFrameStillCountAsATap) {
  game::InputScript s;
  std::string err;
  ASSERT_TRUE(s.Parse("3 press\n3 release\n", "t", err));
  plat::RawInput raw;
  plat::Input in;
  for (int64_t f = 1; f <= 3; ++f) {
    s.Apply(f, raw, 1.0 / 60.0);
    in.Sample(raw);
  }
  // The input now shows frame 3, where both edges are reported though the pointer ends up not
  // held; code that looked only at the held state would miss this tap.
  EXPECT_TRUE(in.PointerPressed());
  EXPECT_TRUE(in.PointerReleased());
  EXPECT_FALSE(in.PointerHeld());
}

TEST(InputScript, BadLinesNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (Case c : {Case{"x press", "t:1: frame number expected"},
                 Case{"\n0 press", "t:2: frames count from 1"},
                 Case{"1 jump", "t:1: unknown command 'jump'"},
                 Case{"1 pointer 5", "t:1: pointer needs two numbers"},
                 Case{"1 axis Sideways 1", "t:1: axis needs Horizontal or Vertical"},
                 Case{"1 slider high", "t:1: slider needs a value"},
                 Case{"1 dt 0", "t:1: dt needs seconds above 0"},
                 Case{"1 press now", "t:1: unexpected 'now'"},
                 Case{"1", "t:1: command expected"},
                 // One nan or inf poisons every position it reaches.
                 Case{"1 press\n2 joystick nan 0", "t:2: joystick: 'nan' is not a finite number"},
                 Case{"1 axis Horizontal -inf", "t:1: axis: '-inf' is not a finite number"},
                 Case{"1 pointer 5 1e39", "t:1: pointer: '1e39' is not a finite number"},
                 Case{"1 slider infinity", "t:1: slider: 'infinity' is not a finite number"},
                 Case{"1 dt NaN", "t:1: dt: 'NaN' is not a finite number"},
                 Case{"1 joystick 0x", "t:1: joystick needs two numbers"}}) {
    game::InputScript s;
    std::string err;
    EXPECT_FALSE(s.Parse(c.text, "t", err)) << c.text;
    // Matches only the start of the error, so more text may follow.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << "got: " << err;
  }
  // A line of a broken file can run to megabytes: the message shows its start.
  game::InputScript s;
  std::string err;
  EXPECT_FALSE(s.Parse("1 " + std::string(100000, 'w'), "t", err));
  EXPECT_EQ(err, "t:1: unknown command '" + std::string(40, 'w') + "...'");
}

TEST(InputScript, SubnormalsAndFloatExtremesReadAndStickValuesStayWithinFullTilt) {
  game::InputScript s;
  std::string err;
  // The largest float's shortest text reads as a double a hair above it.
  ASSERT_TRUE(s.Parse("1 slider -3.4028235e38\n", "t", err)) << err;
  // This value lies past the midpoint above the largest float, so it would round to infinity.
  EXPECT_FALSE(s.Parse("1 slider 3.4028236e38\n", "t", err));
  ASSERT_TRUE(s.Parse("1 pointer 1e-40 5\n1 joystick 5 -7.5\n1 axis Vertical 3\n"
                      "2 joystick 0.25 -1e-45\n2 axis Vertical -2\n",
                      "t", err))
      << err;
  plat::RawInput raw;
  s.Apply(1, raw, 0.02);
  EXPECT_EQ(raw.pointer.x, 1e-40f);
  EXPECT_EQ(raw.pointer.y, 5.0f);
  // Each component is clamped to -1..1 separately: (5, -7.5) becomes (1, -1). The pointer isn't
  // clamped.
  EXPECT_EQ(raw.joystick.x, 1.0f);
  EXPECT_EQ(raw.joystick.y, -1.0f);
  EXPECT_EQ(raw.axes["Vertical"], 1.0f);
  s.Apply(2, raw, 0.02);
  EXPECT_EQ(raw.joystick.x, 0.25f);
  // Rounds to the smallest subnormal float, so flushing it to zero would fail here.
  EXPECT_EQ(raw.joystick.y, -1e-45f);
  EXPECT_EQ(raw.axes["Vertical"], -1.0f);
}
