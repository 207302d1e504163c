// Points between an object's own space and the world, through parents that are moved,
// turned (yaw turns forward to the right, pitch turns it down, roll turns right to up)
// and scaled: scale first, then the turn, then the move, the child's pose inside the
// parent's.

#include "rt/core/Transform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/math/Math.h"

namespace {

using rt::Vector3;

struct Pose {
  Vector3 position{0, 0, 0};
  Vector3 euler{0, 0, 0};
  Vector3 scale{1, 1, 1};
};

struct PointCase {
  const char* name;
  Pose parent;
  Pose child;
  Vector3 local;  // in the child's space
  Vector3 world;  // worked out by hand
};

const PointCase kCases[] = {
    {"AtRest", {}, {}, {1, 2, 3}, {1, 2, 3}},
    {"MovedParent", {{1, 2, 3}}, {{0, 0, 1}}, {1, 0, 0}, {2, 2, 4}},
    {"YawedParentTurnsForwardToTheRight", {{}, {0, 90, 0}}, {{0, 0, 2}}, {0, 0, 1}, {3, 0, 0}},
    {"PitchedParentTurnsForwardDown", {{}, {90, 0, 0}}, {{0, 0, 1}}, {0, 0, 0}, {0, -1, 0}},
    {"RolledParentTurnsRightToUp", {{}, {0, 0, 90}}, {}, {1, 0, 0}, {0, 1, 0}},
    // Euler (x, y, z) is roll first, then pitch, then yaw: right → up → forward → right.
    {"EulerOrderRollPitchYaw", {{}, {90, 90, 90}}, {}, {1, 0, 0}, {1, 0, 0}},
    {"ScaledParentScalesTheChildsOffsetAndPoint", {{}, {}, {2, 3, 4}}, {{1, 1, 1}}, {1, 0, 0}, {4, 3, 4}},
    // Scale is applied in the parent's own axes, before its turn.
    {"ScaleBeforeTurn", {{}, {0, 90, 0}, {2, 1, 1}}, {{1, 0, 0}}, {0, 0, 0}, {0, 0, -2}},
    // Moved, turned and scaled at once; the child turned back to face world forward.
    {"AllThreeWithATurnedChild", {{10, 0, 0}, {0, 90, 0}, {2, 2, 2}}, {{0, 0, 1}, {0, -90, 0}}, {0, 0, 1}, {12, 0, 2}},
    {"ScaledChildUnderTurnedParent", {{0, 1, 0}, {0, 0, 90}}, {{}, {}, {3, 1, 1}}, {1, 0, 0}, {0, 4, 0}},
};

class TransformPointTest : public ::testing::TestWithParam<PointCase> {
 protected:
  static void Apply(rt::Transform& t, const Pose& pose) {
    t.SetLocalPose(pose.position, rt::Math::Euler(pose.euler), pose.scale);
  }
  rt::Transform& Parent() { return m_parent.GetTransform(); }
  rt::Transform& Child() { return m_child.GetTransform(); }

  rt::Runtime m_runtime;
  rt::GameObject& m_parent = m_runtime.GetScene().CreateObject("parent");
  rt::GameObject& m_child = m_runtime.GetScene().CreateObject("child", &m_parent.GetTransform());
};

TEST_P(TransformPointTest, MapsTheLocalPointToTheWorldAndBack) {
  const PointCase& c = GetParam();
  Apply(Parent(), c.parent);
  Apply(Child(), c.child);
  EXPECT_THAT(Child().TransformPoint(c.local), NearTo(c.world, 1e-4f));
  EXPECT_THAT(Child().InverseTransformPoint(c.world), NearTo(c.local, 1e-4f));
  // Through the parent alone the child's own pose is left out.
  const Vector3 inParent = Parent().InverseTransformPoint(c.world);
  EXPECT_THAT(Parent().TransformPoint(inParent), NearTo(c.world, 1e-4f));
  EXPECT_THAT(Child().TransformPoint({0, 0, 0}), NearTo(Child().Position(), 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(Poses, TransformPointTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

class TransformTest : public ::testing::Test {
 protected:
  rt::Runtime m_runtime;
  rt::GameObject& Make(const char* name, rt::GameObject* parent = nullptr) {
    return m_runtime.GetScene().CreateObject(name, parent ? &parent->GetTransform() : nullptr);
  }
};

TEST_F(TransformTest, APointReadBeforeAParentChangesFollowsTheChangeWhenReadAgain) {
  rt::GameObject& grand = Make("grand");
  rt::GameObject& parent = Make("parent", &grand);
  rt::Transform& child = Make("child", &parent).GetTransform();
  child.SetLocalPosition({0, 0, 1});
  EXPECT_THAT(child.TransformPoint({0, 0, 1}), Near3(Vector3(0, 0, 2)));

  // Each change two levels up is seen through the cached world pose below it.
  grand.GetTransform().SetPosition({5, 0, 0});
  EXPECT_THAT(child.TransformPoint({0, 0, 1}), Near3(Vector3(5, 0, 2)));
  grand.GetTransform().SetLocalEulerAngles({0, 90, 0});
  EXPECT_THAT(child.TransformPoint({0, 0, 1}), Near3(Vector3(7, 0, 0)));
  parent.GetTransform().SetLocalScale({1, 1, 3});
  EXPECT_THAT(child.TransformPoint({0, 0, 1}), Near3(Vector3(11, 0, 0)));
  EXPECT_THAT(child.InverseTransformPoint({11, 0, 0}), Near3(Vector3(0, 0, 1)));

  // Moved out from under them: only its own pose is left.
  child.SetParent(nullptr, false);
  EXPECT_THAT(child.TransformPoint({0, 0, 1}), Near3(Vector3(0, 0, 2)));
}

TEST_F(TransformTest, RoundTripsHoldForPointsAllOverADeepChain) {
  rt::GameObject* at = nullptr;
  const Vector3 eulers[] = {{10, 20, 30}, {-45, 0, 170}, {0, 300, -15}, {89, 1, 0}};
  const Vector3 scales[] = {{1, 2, 3}, {0.5f, 0.5f, 0.5f}, {4, 1, 0.25f}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    rt::GameObject& next = Make("link", at);
    next.GetTransform().SetLocalPose({i * 1.5f, -2.0f + i, 3.0f}, rt::Math::Euler(eulers[i]), scales[i]);
    at = &next;
  }
  rt::Transform& end = at->GetTransform();
  for (const Vector3 p : {Vector3(0, 0, 0), Vector3(1, -2, 3), Vector3(-40, 25, 7)}) {
    EXPECT_THAT(end.InverseTransformPoint(end.TransformPoint(p)), NearTo(p, 1e-3f));
    EXPECT_THAT(end.TransformPoint(end.InverseTransformPoint(p)), NearTo(p, 1e-3f));
  }
}

// Rotate and Translate give what the general forms give: a turn by all three Euler angles
// composed, and a move of the world position taken back through SetPosition. Exactly, for
// the turns about one axis and the moves of content placed with them.
TEST_F(TransformTest, RotateAndTranslateMatchTheGeneralFormsExactly) {
  rt::GameObject& parent = Make("parent");
  parent.GetTransform().SetLocalPose({3, -1, 7}, rt::Math::Euler(10, 250, -35), {1, 1, 1});
  struct Case {
    rt::GameObject* parent;
    Vector3 turn;
    Vector3 step;
    rt::Space space;
  };
  const Case cases[] = {
      {nullptr, {0, 0, 0}, {0, 0, 0}, rt::Space::Self},
      {nullptr, {0, 0, 3.5f}, {0, 0, 0.004f}, rt::Space::Self},
      {nullptr, {-90, 0, 0}, {1, 2, 3}, rt::Space::World},
      {&parent, {0, 17, 0}, {0, 0, 1}, rt::Space::Self},
      {&parent, {0, 0, 0}, {2, 0, 0}, rt::Space::World},
      {&parent, {5, 10, 15}, {0, 0, 6}, rt::Space::Self},
  };
  for (const Case& c : cases) {
    for (rt::Space space : {rt::Space::Self, rt::Space::World}) {
      rt::Transform& t = Make("t", c.parent).GetTransform();
      t.SetLocalPose({1, 0.9f, -2}, rt::Math::Euler(-90, 30, 0), {1, 1, 1});
      const rt::Quaternion want = space == rt::Space::Self
                                      ? glm::normalize(t.LocalRotation() * rt::Math::Euler(c.turn))
                                      : glm::normalize(c.parent ? glm::inverse(c.parent->GetTransform().Rotation()) *
                                                                      (rt::Math::Euler(c.turn) * t.Rotation())
                                                                : rt::Math::Euler(c.turn) * t.Rotation());
      t.Rotate(c.turn, space);
      EXPECT_EQ(t.LocalRotation(), want) << c.turn.x << " " << c.turn.y << " " << c.turn.z;
    }
    rt::Transform& t = Make("t", c.parent).GetTransform();
    t.SetLocalPose({1, 0.9f, -2}, rt::Math::Euler(-90, 30, 0), {1, 1, 1});
    rt::Transform& same = Make("same", c.parent).GetTransform();
    same.SetLocalPose({1, 0.9f, -2}, rt::Math::Euler(-90, 30, 0), {1, 1, 1});
    t.Translate(c.step, c.space);
    same.SetPosition(same.Position() + (c.space == rt::Space::World ? c.step : same.Rotation() * c.step));
    EXPECT_EQ(t.LocalPosition(), same.LocalPosition()) << c.step.x << " " << c.step.y << " " << c.step.z;
  }
}

// Counts the reports it hears.
struct CountingWatcher : rt::TransformWatcher {
  void OnWorldPoseChanged(rt::Transform&) override { ++heard; }
  int heard = 0;
};

// A write to a transform whose pose nobody has read since the last one skips the walk
// below it; what watches it, and what was read below it, must still hear and follow.
TEST_F(TransformTest, WritesBetweenReadsReachWatchersAndTheChildrenRead) {
  rt::Transform& parent = Make("parent").GetTransform();
  rt::GameObject& childObject = Make("child", &parent.GetGameObject());
  rt::Transform& child = childObject.GetTransform();
  child.SetLocalPosition({0, 0, 1});
  CountingWatcher first, second;
  parent.AddWatcher(first);
  parent.AddWatcher(second);

  // Never read: every write is still told to both.
  parent.SetLocalPosition({1, 0, 0});
  parent.SetLocalRotationUnit(rt::Math::Yaw(90));
  parent.SetLocalPositionAndUnitRotation({2, 0, 0}, rt::Math::Yaw(90));
  EXPECT_EQ(first.heard, 3);
  EXPECT_EQ(second.heard, 3);
  parent.RemoveWatcher(first);
  parent.SetLocalPosition({3, 0, 0});
  EXPECT_EQ(first.heard, 3);
  EXPECT_EQ(second.heard, 4);
  parent.RemoveWatcher(second);
  parent.SetLocalPosition({4, 0, 0});
  EXPECT_EQ(second.heard, 4);

  // Read, then written twice unread: the child follows the last write.
  EXPECT_THAT(child.Position(), Near3(Vector3(5, 0, 0)));
  parent.SetLocalPosition({6, 0, 0});
  parent.SetLocalPositionAndUnitRotation({7, 0, 0}, rt::Math::Yaw(-90));
  EXPECT_THAT(child.Position(), Near3(Vector3(6, 0, 0)));

  // A watcher of the child hears a write of the parent made after the child was read.
  CountingWatcher below;
  child.AddWatcher(below);
  parent.SetLocalPosition({8, 0, 0});
  parent.SetLocalPosition({9, 0, 0});
  EXPECT_EQ(below.heard, 1);  // not read since the first report
  EXPECT_THAT(child.Position(), Near3(Vector3(8, 0, 0)));
  parent.SetLocalPosition({10, 0, 0});
  EXPECT_EQ(below.heard, 2);
  child.RemoveWatcher(below);
}

}  // namespace
