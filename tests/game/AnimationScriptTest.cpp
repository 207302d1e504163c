#include "util/AnimationScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <cmath>

#include <string>
#include <vector>

#include "GameTypes.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"
#include "rt/data/Template.h"
#include "rt/motion/Decorations.h"
#include "rt/render/Render.h"

using game::AnimationScript;

namespace {

// One decorative object with the component, stepped by hand. A component made before
// the first frame starts in that frame's start step and updates in the same frame.
class AnimationScriptTest : public ::testing::Test {
 protected:
  AnimationScriptTest()
      : m_object(m_runtime.GetScene().CreateObject("Deco")), m_anim(m_object.AddComponent<AnimationScript>()) {
    m_anim.isAnimated = true;
  }
  rt::Transform& T() { return m_object.GetTransform(); }
  // z of the local position after each of n frames.
  std::vector<float> Zs(int n, float dt) {
    std::vector<float> zs;
    for (int i = 0; i < n; ++i) {
      m_runtime.Step(dt);
      zs.push_back(T().LocalPosition().z);
    }
    return zs;
  }

  rt::Runtime m_runtime;
  rt::GameObject& m_object;
  AnimationScript& m_anim;
};

TEST_F(AnimationScriptTest, MasterSwitchOffMovesNothing) {
  m_anim.isAnimated = false;
  m_anim.isRotating = m_anim.isFloating = m_anim.isScaling = true;
  m_anim.rotationAngle = {0, 90, 0};
  m_anim.rotationSpeed = 1;
  m_anim.floatSpeed = 1;
  m_anim.endScale = {3, 3, 3};
  m_anim.scaleSpeed = 100;
  m_runtime.Simulate(1.0f);
  EXPECT_THAT(T().LocalPosition(), Near3(rt::Vector3(0, 0, 0)));
  EXPECT_THAT(T().LocalEulerAngles(), Near3(rt::Vector3(0, 0, 0)));
  EXPECT_THAT(T().LocalScale(), Near3(rt::Vector3(1, 1, 1)));
}

TEST_F(AnimationScriptTest, SpinsByAnglesTimesSpeedTimesFrameTime) {
  m_anim.isRotating = true;
  m_anim.rotationAngle = {0, 10, 0};
  m_anim.rotationSpeed = 3;
  m_runtime.Step(0.5f);
  EXPECT_THAT(T().LocalEulerAngles(), Near3(rt::Vector3(0, 15, 0)));
  m_runtime.Step(0.25f);
  EXPECT_THAT(T().LocalEulerAngles(), Near3(rt::Vector3(0, 22.5f, 0)));
}

TEST_F(AnimationScriptTest, SpinComesBeforeBobSoTheStepFollowsTheNewHeading) {
  m_anim.isRotating = m_anim.isFloating = true;
  m_anim.rotationAngle = {0, 90, 0};
  m_anim.rotationSpeed = 1;
  m_anim.floatSpeed = 2;
  m_anim.floatRate = 100;
  m_runtime.Step(1.0f);
  // Turned a quarter right first, so the forward step goes along +x, not +z.
  EXPECT_THAT(T().LocalPosition(), Near3(rt::Vector3(2, 0, 0)));
}

TEST_F(AnimationScriptTest, BobIsOnePhaseOutThenTwoEachWayCentredOnTheStart) {
  m_anim.isFloating = true;
  m_anim.floatSpeed = 1;
  m_anim.floatRate = 0.5f;
  // Steps per frame, not per second: 2 frames a phase at dt 0.25.
  EXPECT_EQ(Zs(14, 0.25f), (std::vector<float>{1, 2, 1, 0, -1, -2, -1, 0, 1, 2, 1, 0, -1, -2}));
}

TEST_F(AnimationScriptTest, BobWithZeroRateTurnsEverySecondFrameAfterTheFirst) {
  m_anim.isFloating = true;
  m_anim.floatSpeed = 1;
  m_anim.floatRate = 0;
  // Steps +, -, -, +, +, -, -, +.
  EXPECT_EQ(Zs(8, 1.0f / 60), (std::vector<float>{1, 0, -1, 0, 1, 0, -1, 0}));
}

TEST_F(AnimationScriptTest, BobPhaseResumesWhereItStoppedAndDefaultSpeedStandsStill) {
  m_anim.isFloating = true;
  m_anim.floatRate = 0.5f;
  Zs(1, 0.25f);  // speed 0: no motion, but a quarter of the first phase has gone by
  EXPECT_EQ(T().LocalPosition().z, 0.0f);
  m_anim.floatSpeed = 1;
  EXPECT_EQ(Zs(1, 0.25f), std::vector<float>{1}) << "the first phase ends after this step";
  m_anim.isFloating = false;
  Zs(3, 0.25f);
  m_anim.isFloating = true;
  EXPECT_EQ(Zs(2, 0.25f), (std::vector<float>{0, -1})) << "switched back on: still heading back";
}

TEST_F(AnimationScriptTest, ScaleApproachesTheTargetExponentiallyFromTheCurrentScale) {
  m_anim.isScaling = true;
  m_anim.startScale = {0, 0, 0};
  m_anim.endScale = {2, 2, 2};
  m_anim.scaleSpeed = 1;
  m_anim.scaleRate = 0.75f;
  T().SetLocalScale({1, 1, 1});  // not startScale: the approach starts from here
  m_runtime.Step(0.5f);
  EXPECT_THAT(T().LocalScale(), Near3(rt::Vector3(1.5f, 1.5f, 1.5f)));
  m_runtime.Step(0.5f);  // 1 s in: the phase (0.75 s) ends after this step
  EXPECT_THAT(T().LocalScale(), Near3(rt::Vector3(1.75f, 1.75f, 1.75f)));
  m_runtime.Step(0.5f);  // now shrinking towards startScale
  EXPECT_THAT(T().LocalScale(), Near3(rt::Vector3(0.875f, 0.875f, 0.875f)));
}

TEST_F(AnimationScriptTest, ScaleFactorIsClampedAndZeroRateAlternatesEveryFrame) {
  m_anim.isScaling = true;
  m_anim.startScale = {1, 1, 1};
  m_anim.endScale = {2, 3, 4};
  m_anim.scaleSpeed = 300;  // × dt well above 1: lands on the target, never beyond
  m_anim.scaleRate = 0;
  const rt::Vector3 seq[] = {{2, 3, 4}, {1, 1, 1}, {2, 3, 4}, {1, 1, 1}};
  for (const rt::Vector3& want : seq) {
    m_runtime.Step(1.0f / 60);
    EXPECT_THAT(T().LocalScale(), Near3(want));
  }
}

// The gold piece of docs/utilities.md: a coin whose forward points up spins and bobs about
// the world's vertical.
TEST(AnimationScriptTemplateTest, GoldPieceFromTheRegisteredTypeSpinsAndBobsUpright) {
  rt::Runtime runtime;
  game::RegisterGameTypes(runtime.GetTypes());
  const auto tpl = rt::Template::Parse(R"({
    "name": "Gold",
    "children": [{
      "name": "Coin", "rotation": [-90, 0, 0],
      "components": [{ "type": "AnimationScript", "isAnimated": true,
        "isRotating": true, "rotationAngle": [0, 0, 90], "rotationSpeed": 2,
        "isFloating": true, "floatSpeed": 0.004, "floatRate": 0.5 }]
    }]
  })", "Gold.prefab.json", runtime.GetTypes());
  rt::GameObject& gold = tpl->Instantiate(runtime.GetScene(), nullptr);
  rt::Transform& coin = gold.GetTransform().GetChild(0);

  for (int i = 0; i < 15; ++i) runtime.Step(1.0f / 60);  // a quarter second, inside the first phase
  EXPECT_THAT(coin.Position(), Near3(rt::Vector3(0, 15 * 0.004f, 0)));
  EXPECT_THAT(coin.Forward(), Near3(rt::Vector3(0, 1, 0)));
  // A half turn a second about the vertical: the coin's right has swung through 45 degrees.
  const float h = std::sqrt(0.5f);
  EXPECT_THAT(coin.Right(), Near3(rt::Vector3(h, 0, -h)));
}

}  // namespace

// Gold coins out of every camera's reach rest and, when a camera comes near, take the pose
// they would have had. Each case runs the same coins under a camera that moves as it says
// and compares them, frame by frame where they are seen, with coins that no camera ever
// left alone (a runtime without one moves all of them).
struct RestCase {
  const char* name;
  int framesFar;   // the camera stands far from the coin this long first,
  int framesNear;  // then near it this long,
  int framesAway;  // then away again,
  int framesBack;  // then back
};

class AnimationScriptRestTest : public ::testing::TestWithParam<RestCase> {
 protected:
  static constexpr float kDt = 1.0f / 60;
  // A gold piece as on the road, under a parent that is turned and doubled in size.
  static AnimationScript& AddGold(rt::Runtime& runtime, const rt::Vector3& at) {
    rt::GameObject& road = runtime.GetScene().CreateObject("Road");
    road.GetTransform().SetLocalPose(at, rt::Math::Euler(0, 30, 0), {2, 2, 2});
    rt::GameObject& coin = runtime.GetScene().CreateObject("coin", &road.GetTransform());
    coin.GetTransform().SetLocalPose({0, 0.9f, 0}, rt::Math::Euler(-90, 0, 0), {1, 1, 1});
    auto& anim = coin.AddComponent<AnimationScript>();
    anim.isAnimated = anim.isRotating = anim.isFloating = true;
    anim.rotationAngle = {0, 0, 90};
    anim.rotationSpeed = 2;
    anim.floatSpeed = 0.25f;  // large, so that a frame missed or doubled shows
    anim.floatRate = 0.1f;
    return anim;
  }
  static void ExpectSamePose(const AnimationScript& got, const AnimationScript& want, int frame) {
    const rt::Transform& g = got.GetTransform();
    const rt::Transform& w = want.GetTransform();
    EXPECT_THAT(g.LocalPosition(), NearTo(w.LocalPosition(), 1e-4f)) << "frame " << frame;
    EXPECT_NEAR(std::abs(glm::dot(g.LocalRotation(), w.LocalRotation())), 1.0f, 1e-5f) << "frame " << frame;
    EXPECT_EQ(got.floatSpeed, want.floatSpeed) << "frame " << frame;
  }
};

TEST_P(AnimationScriptRestTest, ARestingCoinWakesWithThePoseItWouldHaveHad) {
  const RestCase& c = GetParam();
  rt::Runtime reference;
  AnimationScript& wantNear = AddGold(reference, {0, 0, 5});
  AnimationScript& wantFar = AddGold(reference, {0, 0, 3000});

  rt::Runtime runtime;
  rt::GameObject& eye = runtime.GetScene().CreateObject("Camera");
  eye.AddComponent<rt::Camera>();
  AnimationScript& gotNear = AddGold(runtime, {0, 0, 5});
  AnimationScript& gotFar = AddGold(runtime, {0, 0, 3000});
  rt::DecorationSystem& decorations = runtime.GetDecorations();

  // Steps both worlds; the camera stands at z, so one coin of the pair is seen.
  int frame = 0;
  auto run = [&](int frames, float z) {
    eye.GetTransform().SetPosition({0, 2, z});
    for (int i = 0; i < frames; ++i, ++frame) {
      reference.Step(kDt);
      runtime.Step(kDt);
      const bool farSeen = z > 1000;
      ExpectSamePose(farSeen ? gotFar : gotNear, farSeen ? wantFar : wantNear, frame);
      ASSERT_EQ(decorations.RestingCount(), 1u) << "the coin the camera cannot reach rests";
    }
  };
  const rt::Vector3 restingAt = gotFar.GetTransform().LocalPosition();
  run(c.framesFar, 0);
  EXPECT_EQ(gotFar.GetTransform().LocalPosition(), restingAt) << "a resting coin is left alone";
  run(c.framesNear, 3000);
  run(c.framesAway, 0);
  run(c.framesBack, 3000);
}

const RestCase kRestCases[] = {
    {"WakesOnTheFirstFrame", 0, 40, 0, 0},
    {"WakesAfterRestingFromItsStart", 37, 20, 0, 0},
    {"RestsAgainAndWakesAgain", 11, 23, 61, 17},
    {"WakesForASingleFrameBetweenLongRests", 90, 1, 90, 3},
};

INSTANTIATE_TEST_SUITE_P(Camera, AnimationScriptRestTest, ::testing::ValuesIn(kRestCases),
                         [](const ::testing::TestParamInfo<RestCase>& info) { return std::string(info.param.name); });

// A pulsing decoration cannot be caught up: it moves every frame wherever it is. One whose
// fields are changed after it began goes on with them, on its own.
TEST(AnimationScriptAloneTest, APulseNeverRestsAndChangedFieldsTakeEffectAtOnce) {
  rt::Runtime runtime;
  runtime.GetScene().CreateObject("Camera").AddComponent<rt::Camera>();
  rt::GameObject& plant = runtime.GetScene().CreateObject("plant");
  plant.GetTransform().SetLocalPosition({0, 0, 5000});
  auto& pulse = plant.AddComponent<AnimationScript>();
  pulse.isAnimated = pulse.isScaling = true;
  pulse.endScale = {2, 2, 2};
  pulse.scaleSpeed = 60;  // reaches the target in one frame
  pulse.scaleRate = 10;
  runtime.Step(1.0f / 60);
  EXPECT_THAT(plant.GetTransform().LocalScale(), Near3(rt::Vector3(2, 2, 2)));

  rt::GameObject& spinner = runtime.GetScene().CreateObject("spinner");
  auto& spin = spinner.AddComponent<AnimationScript>();
  spin.isAnimated = spin.isRotating = true;
  spin.rotationAngle = {0, 60, 0};
  spin.rotationSpeed = 1;
  for (int i = 0; i < 30; ++i) runtime.Step(1.0f / 60);  // half a second: 30 degrees
  spin.rotationSpeed = 3;
  for (int i = 0; i < 30; ++i) runtime.Step(1.0f / 60);  // three times as fast: 90 more
  EXPECT_THAT(spinner.GetTransform().LocalEulerAngles(), NearTo(rt::Vector3(0, 120, 0), 1e-3f));
  EXPECT_EQ(runtime.GetDecorations().RestingCount(), 0u);
}
