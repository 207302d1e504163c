// The follow camera on a small scene: a camera, a character root (the controller) and its
// model holder (the target), stepped frame by frame.

#include "player/MyFollowCamera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <cmath>
#include <string>

#include "GameTypes.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Template.h"

using game::MyFollowCamera;
using rt::Vector3;

namespace {

constexpr float kDt = 1.0f / 60.0f;

float Sin(float deg) { return std::sin(deg * rt::Math::kDeg2Rad); }
float Cos(float deg) { return std::cos(deg * rt::Math::kDeg2Rad); }

class FollowCameraTest : public ::testing::Test {
 protected:
  FollowCameraTest() : m_runtime(Options()) {
    game::RegisterGameTypes(m_runtime.GetTypes());
    rt::Scene& scene = m_runtime.GetScene();
    m_cameraObj = &scene.CreateObject("Main Camera");
    m_cameraObj->GetTransform().SetPosition({0, 4, -26});
    m_camera = &m_cameraObj->AddComponent<MyFollowCamera>();
    m_player = &scene.CreateObject("Player");
    m_player->GetTransform().SetPosition({2, 1, 5});
    m_follow = &scene.CreateObject("followObj", &m_player->GetTransform());
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.adNetwork = false;
    return o;
  }

  void Follow() { m_camera->SetTarget(rt::RefOf(*m_follow), m_player->GetTransform()); }
  void Steps(int n, float dt = kDt) {
    for (int i = 0; i < n; ++i) m_runtime.Step(dt);
  }
  rt::Transform& Cam() { return m_cameraObj->GetTransform(); }
  // The point the camera looks at: above the target by the eased height, shifted along world x.
  Vector3 LookAtPoint() {
    return m_follow->GetTransform().Position() + Vector3(m_camera->GetWantedOffsetX(), m_camera->GetCurHeight(), 0);
  }
  // The working framing: height, distance, tilt, turn, offset.
  std::vector<float> Working() {
    return {m_camera->GetWantedHeight(), m_camera->GetWantedDistance(), m_camera->GetWantedFocusAngle(),
            m_camera->GetWantedRotationAngleY(), m_camera->GetWantedOffsetX()};
  }

  rt::Runtime m_runtime;
  rt::GameObject* m_cameraObj = nullptr;
  MyFollowCamera* m_camera = nullptr;
  rt::GameObject* m_player = nullptr;
  rt::GameObject* m_follow = nullptr;
};

const std::vector<float> kConfigured = {3, 8, 15, -10, 1};
const std::vector<float> kVictory = {0, 5, 32, -120, 0};

TEST_F(FollowCameraTest, SceneValuesConfigureTheFramingButTheWorkingOneWaitsForInit) {
  const std::string text = R"({"name": "Cam", "components": [{"type": "MyFollowCamera",
      "wantedHeight": 4, "wantedDistance": 9, "wantedFocusAngle": 20, "wantedRotationAngleY": -5,
      "wantedOffsetX": 0.5, "victoryHeight": 1, "victoryDistance": 6, "victoryFocusAngle": 30,
      "victoryRotationAngleY": -100, "victoryOffsetX": 2}]})";
  rt::TemplatePtr tpl = rt::Template::Parse(text, "Cam.prefab.json", m_runtime.GetTypes());
  rt::GameObject& obj = tpl->Instantiate(m_runtime.GetScene(), nullptr);
  MyFollowCamera& cam = *obj.GetComponent<MyFollowCamera>();
  EXPECT_EQ((std::vector<float>{cam.victoryHeight, cam.victoryDistance, cam.victoryFocusAngle,
                                cam.victoryRotationAngleY, cam.victoryOffsetX}),
            (std::vector<float>{1, 6, 30, -100, 2}));

  EXPECT_EQ((std::vector<float>{cam.GetWantedHeight(), cam.GetWantedDistance(), cam.GetWantedFocusAngle(),
                                cam.GetWantedRotationAngleY(), cam.GetWantedOffsetX()}),
            kConfigured);
  cam.Init();
  EXPECT_EQ((std::vector<float>{cam.GetWantedHeight(), cam.GetWantedDistance(), cam.GetWantedFocusAngle(),
                                cam.GetWantedRotationAngleY(), cam.GetWantedOffsetX()}),
            (std::vector<float>{4, 9, 20, -5, 0.5f}));
}

TEST_F(FollowCameraTest, TheFirstPlacementIsFarAndLowAndEasesInAtFivePerSecond) {
  // Before any frame the frame's duration is 0: the placement itself eases nothing.
  Follow();
  EXPECT_FLOAT_EQ(m_camera->GetCurDistance(), 20);
  EXPECT_FLOAT_EQ(m_camera->GetCurHeight(), 4);
  EXPECT_NEAR(glm::length(Cam().Position() - LookAtPoint()), 20, 1e-4);
  EXPECT_NEAR(LookAtPoint().y - m_follow->GetTransform().Position().y, 4, 1e-6);

  // Each frame closes 5 × dt of the remaining gap.
  for (int n = 1; n <= 30; ++n) {
    m_runtime.Step(kDt);
    const float share = std::pow(1 - 5 * kDt, static_cast<float>(n));
    ASSERT_NEAR(m_camera->GetCurDistance(), 8 + 12 * share, 1e-4) << "frame " << n;
    ASSERT_NEAR(m_camera->GetCurHeight(), 3 + 1 * share, 1e-5) << "frame " << n;
  }
  EXPECT_NEAR(glm::length(Cam().Position() - LookAtPoint()), m_camera->GetCurDistance(), 1e-4);
}

TEST_F(FollowCameraTest, AFrameOfAFifthOfASecondOrLongerSnapsWithoutOvershooting) {
  for (float dt : {0.2f, 0.5f, 3.0f}) {
    SCOPED_TRACE(dt);
    // A fresh camera each time, 20 away and 4 high.
    MyFollowCamera& cam = m_runtime.GetScene().CreateObject("Cam").AddComponent<MyFollowCamera>();
    cam.SetTarget(rt::RefOf(*m_follow), m_player->GetTransform());
    m_runtime.Step(dt);
    EXPECT_FLOAT_EQ(cam.GetCurDistance(), 8);
    EXPECT_FLOAT_EQ(cam.GetCurHeight(), 3);
    rt::Destroy(cam.GetGameObject());
  }
}

TEST_F(FollowCameraTest, LooksDownOnTheCharacterFromBehindOnItsRightWhateverTheHeading) {
  struct Case {
    float heading;
    Vector3 fromLookAt;  // camera position minus the look-at point, distance 8
  };
  // Tilted up by 15° behind the character, and turned by 10° about the vertical towards
  // the character's right.
  const Case cases[] = {
      {0, 8.0f * Vector3(Cos(15) * Sin(10), Sin(15), -Cos(15) * Cos(10))},
      {90, 8.0f * Vector3(-Cos(15) * Cos(10), Sin(15), -Cos(15) * Sin(10))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    m_player->GetTransform().SetLocalEulerAngles({0, c.heading, 0});
    Follow();
    m_runtime.Step(0.2f);
    // The look-at point: 3 above the target, 1 along world x whatever the heading.
    const Vector3 lookAt = m_follow->GetTransform().Position() + Vector3(1, 3, 0);
    EXPECT_THAT(LookAtPoint(), Near3(lookAt));
    EXPECT_THAT(Cam().Position(), Near3(lookAt + c.fromLookAt));
    EXPECT_THAT(Cam().Forward(), Near3(-c.fromLookAt / 8.0f));
    EXPECT_NEAR(Cam().Right().y, 0, 1e-5) << "world up keeps the horizon level";
    const Vector3 back = Cam().Position() - lookAt;
    EXPECT_LT(glm::dot(back, m_player->GetTransform().Forward()), 0);
    EXPECT_GT(glm::dot(back, m_player->GetTransform().Right()), 0);
  }
}

TEST_F(FollowCameraTest, TheVictoryMoveReachesItsFramingInOneSecondAndTheDistanceInNineTenths) {
  m_camera->Init();
  Follow();
  m_runtime.Step(0.2f);
  m_camera->VictoryTween();
  Steps(54);  // 0.9 s
  EXPECT_NEAR(m_camera->GetWantedDistance(), 5, 1e-3);
  EXPECT_GT(m_camera->GetWantedHeight(), 0.01f) << "the height is still on its way";
  EXPECT_GT(m_camera->GetCurDistance(), 5.1f) << "the eased distance follows behind";
  Steps(6);  // 1 s
  const std::vector<float> w = Working();
  for (size_t i = 0; i < w.size(); ++i) EXPECT_NEAR(w[i], kVictory[i], 1e-3) << "value " << i;

  // Settled: 5 from the look-at point, 32° above it, 120° round from straight behind.
  m_runtime.Step(0.2f);
  const Vector3 fromLookAt = Cam().Position() - LookAtPoint();
  EXPECT_NEAR(glm::length(fromLookAt), 5, 1e-3);
  EXPECT_NEAR(std::asin(fromLookAt.y / 5) * rt::Math::kRad2Deg, 32, 0.05);
  const Vector3 flat(fromLookAt.x, 0, fromLookAt.z);
  EXPECT_NEAR(rt::Math::Angle(flat, m_player->GetTransform().Forward()), 60, 0.05);

  // A finished move: clearing keeps the values, Init brings the configured framing back.
  m_camera->ClearTween();
  EXPECT_NEAR(m_camera->GetWantedRotationAngleY(), -120, 1e-3);
  m_camera->Init();
  EXPECT_EQ(Working(), kConfigured);
}

TEST_F(FollowCameraTest, ARestartDuringTheVictoryMoveJumpsToItsEndThenInitEasesBack) {
  m_camera->Init();
  Follow();
  m_runtime.Step(0.2f);
  m_camera->ClearTween();  // none yet: nothing
  EXPECT_EQ(Working(), kConfigured);

  m_camera->VictoryTween();
  Steps(30);
  const float height = m_camera->GetCurHeight();
  const float distance = m_camera->GetCurDistance();
  m_camera->ClearTween();
  EXPECT_EQ(Working(), kVictory);
  EXPECT_EQ(m_camera->GetCurHeight(), height);
  m_camera->Init();
  EXPECT_EQ(Working(), kConfigured);

  // The eased values travel back by the frame's share; the killed move writes no more.
  m_runtime.Step(kDt);
  EXPECT_NEAR(m_camera->GetCurDistance(), distance + (8 - distance) * 5 * kDt, 1e-4);
  EXPECT_NEAR(m_camera->GetCurHeight(), height + (3 - height) * 5 * kDt, 1e-5);
  Steps(90);
  EXPECT_EQ(Working(), kConfigured);
  EXPECT_NEAR(m_camera->GetCurDistance(), 8, 1e-2);
}

TEST_F(FollowCameraTest, ASecondVictoryMoveReplacesTheFirstSoARestartStopsBoth) {
  m_camera->Init();
  Follow();
  m_camera->VictoryTween();
  Steps(10);
  m_camera->VictoryTween();
  Steps(10);
  m_camera->ClearTween();
  m_camera->Init();
  Steps(60);
  EXPECT_EQ(Working(), kConfigured);
}

TEST_F(FollowCameraTest, WithoutATargetTheCameraStaysWhereItIs) {
  const Vector3 start = Cam().Position();
  m_camera->SetTarget({}, m_player->GetTransform());
  Steps(10);
  EXPECT_EQ(Cam().Position(), start);
  EXPECT_EQ(m_camera->GetCurDistance(), 20);

  // A target that goes away (at the end of the frame that marks it) leaves the camera at
  // its last place.
  Follow();
  rt::Destroy(*m_follow);
  m_runtime.Step(kDt);
  const Vector3 last = Cam().Position();
  EXPECT_NE(last, start);
  Steps(10);
  EXPECT_EQ(Cam().Position(), last);
}

TEST_F(FollowCameraTest, ACameraRemovedDuringTheVictoryMoveTakesTheMoveWithIt) {
  rt::LogCapture log;
  m_camera->Init();
  Follow();
  m_camera->VictoryTween();
  Steps(5);
  rt::Destroy(*m_cameraObj);
  Steps(60);
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

}  // namespace
