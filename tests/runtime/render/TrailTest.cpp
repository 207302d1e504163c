#include "rt/render/Trail.h"

#include <gtest/gtest.h>

#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"

namespace rt {
namespace {

constexpr float kDt = 0.25f;

// A trail on an object that the test moves along +X between frames.
class TrailTest : public ::testing::Test {
 public:
  TrailTest() {
    trail = &obj->AddComponent<TrailRenderer>();
    trail->time = 0.6f;
    trail->minVertexDistance = 0.5f;
  }
  // Puts the object at x, then runs a frame (the trail samples at its end).
  void StepAt(float x) {
    obj->GetTransform().SetPosition({x, 0, 0});
    runtime.Step(kDt);
  }
  std::vector<float> Xs() const {
    std::vector<float> xs;
    for (const TrailPoint& p : trail->Positions()) xs.push_back(p.position.x);
    return xs;
  }

  Runtime runtime{RuntimeOptions{.assetsDir = SPLITSTRIDE_TEST_FIXTURES}};
  GameObject* obj = &runtime.GetScene().CreateObject("TrailL");
  TrailRenderer* trail = nullptr;
};

TEST_F(TrailTest, KeepsRecentWorldPositionsOldestFirst) {
  StepAt(0);
  StepAt(0.2f);  // closer than minVertexDistance to the newest point: not added
  StepAt(1);
  EXPECT_EQ(Xs(), (std::vector<float>{0, 1}));
  ASSERT_EQ(trail->PointCount(), 2u);
  EXPECT_FLOAT_EQ(trail->PointAt(0).age, 0.5f);
  EXPECT_FLOAT_EQ(trail->PointAt(1).age, 0.0f);
  StepAt(2);  // the point at 0 is 0.75 s old now, past its 0.6 s
  StepAt(3);
  EXPECT_EQ(Xs(), (std::vector<float>{1, 2, 3}));
  // The world position: a moving parent carries the trail's object along.
  GameObject& parent = runtime.GetScene().CreateObject("Carrier");
  parent.GetTransform().SetPosition({0, 10, 0});
  obj->GetTransform().SetParent(&parent.GetTransform(), false);
  runtime.Step(kDt);
  EXPECT_EQ(trail->Positions().back().position, Vector3(3, 10, 0));
}

TEST_F(TrailTest, ClearStartsAFreshLineFromThePresentPose) {
  for (int i = 0; i < 4; ++i) StepAt(static_cast<float>(i));
  trail->Clear();
  EXPECT_EQ(trail->PointCount(), 0u);
  StepAt(3.1f);  // near the old newest point, but that one is gone
  EXPECT_EQ(Xs(), (std::vector<float>{3.1f}));
  EXPECT_THROW(trail->PointAt(1), std::out_of_range);
}

TEST_F(TrailTest, DisabledItEmitsNothingAndComesBackWithoutTheOldLine) {
  StepAt(0);
  StepAt(1);
  trail->SetEnabled(false);
  EXPECT_EQ(trail->PointCount(), 0u);
  StepAt(2);
  StepAt(3);
  EXPECT_EQ(trail->PointCount(), 0u);
  trail->SetEnabled(true);
  StepAt(10);
  EXPECT_EQ(Xs(), (std::vector<float>{10}));
  // Deactivating the object does the same.
  StepAt(11);
  obj->SetActive(false);
  obj->SetActive(true);
  StepAt(12);
  EXPECT_EQ(Xs(), (std::vector<float>{12}));
}

TEST_F(TrailTest, ManyPointsAliveAtOnceStayInOrder) {
  // More points than the ring first holds; then the oldest fall off while new ones come.
  trail->time = 10;
  for (int i = 0; i < 40; ++i) StepAt(static_cast<float>(i));
  ASSERT_EQ(trail->PointCount(), 40u);
  trail->time = 2.6f;  // keeps the points of the last 2.5 s: 10 frames + the present
  for (int i = 40; i < 70; ++i) StepAt(static_cast<float>(i));
  std::vector<float> want;
  for (int i = 59; i < 70; ++i) want.push_back(static_cast<float>(i));
  EXPECT_EQ(Xs(), want);
}

TEST_F(TrailTest, TemplateConfiguresIt) {
  GameObject& view = runtime.GetAssets().LoadTemplate("anim/View")->Instantiate(runtime.GetScene(), nullptr);
  Ref<TrailRenderer> t = view.GetComponent<TrailRenderer>();
  ASSERT_TRUE(t);
  EXPECT_FLOAT_EQ(t->time, 0.3f);
  EXPECT_FLOAT_EQ(t->minVertexDistance, 0.2f);
  EXPECT_FLOAT_EQ(t->width, 0.05f);
  EXPECT_EQ(t->color, (Color{0, 1, 0, 1}));
}

}  // namespace
}  // namespace rt
