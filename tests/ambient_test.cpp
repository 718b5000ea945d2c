// The props that keep moving by themselves: the propeller turns about its
// own axis, the head follower jumps with its head, the walker turns around
// for good, and the texture scrolls by game time, one physics step at a time.

#include <gtest/gtest.h>

#include "characters/ambient.h"
#include "fixture.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::TestWorld;

TEST(HeliController, TurnsThePropellerTenDegreesAboutItsOwnUpEachStep) {
  TestWorld w;
  SceneObject* heli = w.Add("Heli");
  // Tilted, so a turn about world up would differ from one about its own.
  SceneObject* rotor = w.Add("Rotor", heli);
  rotor->SetLocalRotation(Quat::Euler(30.0f, 0.0f, 0.0f));
  heli->AddComponent<game::HeliController>()->Propera = rotor->ref();
  const Quat start = rotor->rotation();
  w.Steps(9);
  const Quat want = start * Quat::Euler(0.0f, 90.0f, 0.0f);
  EXPECT_LT(plat::Angle(rotor->rotation(), want), 0.01f);
  EXPECT_EQ(heli->rotation(), Quat::Identity());  // only the propeller turns
}

TEST(HeadPosLock, TakesTheHeadPositionEveryStepButKeepsItsRotation) {
  TestWorld w;
  SceneObject* head = w.Add("Head", nullptr, {1, 2, 3});
  SceneObject* cap = w.Add("Cap");
  cap->SetRotation(Quat::Euler(0.0f, 45.0f, 0.0f));
  head->SetRotation(Quat::Euler(0.0f, -90.0f, 0.0f));
  cap->AddComponent<game::HeadPosLock>()->head = head->ref();
  w.Steps(1);
  EXPECT_EQ(cap->position(), Vec3(1, 2, 3));
  head->SetPosition({-40, 7, 0});  // a jump: followed at once, no easing
  w.Steps(1);
  EXPECT_EQ(cap->position(), Vec3(-40, 7, 0));
  EXPECT_LT(plat::Angle(cap->rotation(), Quat::Euler(0.0f, 45.0f, 0.0f)), 1e-3f);
}

TEST(Enemy3, WalksAlongItsForwardUntilFlaggedThenFacesBackwardForGood) {
  struct Case {
    float speed;
    Vec3 afterTen;
  };
  for (const Case& c : {Case{2.0f, {2, 0, 0}}, Case{0.0f, {0, 0, 0}}}) {
    SCOPED_TRACE(c.speed);
    TestWorld w;
    SceneObject* man = w.Add("Man");
    man->SetRotation(Quat::Euler(0.0f, 90.0f, 0.0f));  // forward is world right
    auto* e = man->AddComponent<game::Enemy3>();
    e->speed = c.speed;
    w.Steps(10);
    ExpectVec(man->position(), c.afterTen, 1e-4f);
    e->flag = 1;
    w.Steps(1);
    const Vec3 stopped = man->position();
    EXPECT_LT(plat::Angle(man->rotation(), Quat::Euler(0.0f, 180.0f, 0.0f)), 1e-3f);
    man->SetRotation(Quat::Identity());  // held there on every step
    w.Steps(5);
    EXPECT_EQ(man->position(), stopped);
    ExpectVec(man->forward(), {0, 0, -1}, 1e-5f);
  }
}

TEST(ScrollShader, SlidesItsOwnTextureAlongVByRateTimesStepLength) {
  TestWorld w;
  SceneObject* a = w.Add("Default");
  auto* ra = a->AddComponent<plat::MeshRenderer>();
  a->AddComponent<game::ScrollShader>();
  SceneObject* b = w.Add("Fast");
  auto* rb = b->AddComponent<plat::MeshRenderer>();
  auto* sb = b->AddComponent<game::ScrollShader>();
  plat::Fields f;
  sb->DeclareFields(f);
  *static_cast<float*>(f.Find("m_uvSpeed")->ptr) = 2.5f;
  SceneObject* plain = w.Add("Plain");
  auto* rp = plain->AddComponent<plat::MeshRenderer>();
  SceneObject* bare = w.Add("NoRenderer");  // nothing to scroll: skipped quietly
  bare->AddComponent<game::ScrollShader>();

  // Slow motion changes how often steps come, not what each one adds.
  w.scene.SetTimeScale(0.25f);
  float want = 0.0f, wantFast = 0.0f;
  for (int i = 0; i < 100; ++i) {
    want += 1.0f * 0.02f;
    wantFast += 2.5f * 0.02f;
  }
  w.Steps(100);
  EXPECT_EQ(ra->textureOffset.x, 0.0f);
  EXPECT_EQ(ra->textureOffset.y, want);
  EXPECT_NEAR(want, 2.0f, 1e-4f);
  EXPECT_EQ(rb->textureOffset.y, wantFast);
  EXPECT_EQ(rp->textureOffset, plat::Vec2());
}
