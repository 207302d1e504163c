// The character's feet and fire effects on a small scene: a character standing on a strip of
// road with two feet and two fires on its model, a death volume as wide as both feet and a
// speed-up volume as wide as one, kept out of reach until a test moves them onto the feet, the managers the character talks to,
// and the shipped screens.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "SceneTestContext.h"
#include "player/FireControl.h"
#include "player/FootControl.h"
#include "player/PlayerControl.h"
#include "rt/audio/Audio.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"

using game::FireControl;
using game::PlayerControl;
using rt::Vector3;

namespace {

// The tests advance by frames of this length: a volume is moved, one step runs, and what the feet
// reported in that step is checked.
constexpr float kDt = 1.0f / 60.0f;

// The game flow controller is switched off: the tests drive the character.
const char* const kScene = R"({"objects": [
  {"name": "GameManager", "components": [
    {"type": "GameData"}, {"type": "GameConfig"}, {"type": "GameLogic", "enabled": false},
    {"type": "SoundMusicPlayer"}, {"type": "VibrationController"}]},
  {"name": "Ground", "layer": "RoadRay", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [10, 1, 1000]}]},
  {"name": "Player", "position": [0, 1, 0], "components": [
    {"type": "KinematicBody"},
    {"type": "PlayerControl", "followObj": "Player/followObj", "speedFire": [null, null]}],
   "children": [
    {"name": "followObj", "children": [{"name": "Model", "children": [
      {"name": "footL", "position": [-0.3, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [0.2, 0.2, 0.2], "isTrigger": true}, {"type": "FootControl"}]},
      {"name": "footR", "position": [0.3, -0.5, 0], "components": [
        {"type": "BoxCollider", "size": [0.2, 0.2, 0.2], "isTrigger": true}, {"type": "FootControl"}]},
      {"name": "fire_L", "components": [{"type": "FireControl"}]},
      {"name": "fire_R", "components": [{"type": "FireControl"}]}]}]}]},
  {"name": "DeathVolume", "tag": "Trigger_Dead", "position": [0, -50, 0],
   "components": [{"type": "BoxCollider", "size": [2, 1, 1], "isTrigger": true}]},
  {"name": "SpeedVolume", "tag": "Trigger_Speedup", "position": [0, -60, 0],
   "components": [{"type": "BoxCollider", "size": [0.4, 1, 1], "isTrigger": true}]}
]})";

// The death volume's own place in the scene, 50 below the character. The speed-up volume is parked
// here as well, though it starts at -60; what matters is that no foot reaches it.
const Vector3 kAway{0, -50, 0};

// Google Test builds a new fixture for each test, so the scene, the fire slots, the recorded
// sounds and the log lines start afresh and no test depends on another.
class FootFireTest : public ::testing::Test, public gametest::SceneTestContext {
 protected:
  FootFireTest() {
    rt::TemplatePtr scene = rt::Template::ParseScene(kScene, "feet.scene.json", m_runtime.GetTypes());
    scene->InstantiateAll(m_runtime.GetScene());
    // The screens are put at the root of the same scene because the end of a run has to show
    // RetryUI, which the death test looks up under Canvas.
    m_runtime.GetAssets().LoadTemplateOrThrow("UI/Canvas")->Instantiate(m_runtime.GetScene(), nullptr);
    // This frame lets the components start. Without it the two fires would not yet have entered
    // their slots or gone off, and the tests read both right after construction.
    m_runtime.Step(kDt);
  }
  static PlayerControl& Player() { return *PlayerControl::Instance(); }
  // The result is dereferenced unchecked, so the name must belong to an object that exists; a
  // misspelt one crashes the test instead of failing it.
  static rt::GameObject& Obj(const char* name) { return *rt::GameObject::Find(name); }
  static Vector3 At(const char* name) { return Obj(name).GetTransform().Position(); }
  // Moving a volume reports nothing by itself. The feet notice it in the next step, so a step
  // follows before the checks.
  static void Put(const char* volume, const Vector3& where) { Obj(volume).GetTransform().SetPosition(where); }
  // Between the two feet: the 2-wide volume covers both.
  static Vector3 BothFeet() { return (At("footL") + At("footR")) * 0.5f; }

  // Makes the run live: Go, then the end of a frame.
  void Run() {
    Player().Go();
    m_runtime.Step(kDt);
    // A failed ASSERT in a helper returns from the helper, not from the calling test, which goes
    // on and fails further down.
    ASSERT_TRUE(Player().IsRunning());
  }
  // How often the sound was played once.
  size_t Played(const std::string& clip) {
    // The recorder keeps what was played since the runtime began, so the count is a running total:
    // a sound that must not repeat stays at 1 in later checks.
    const auto& events = m_runtime.GetAudio().Recorder()->Events();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.kind == rt::AudioEventKind::OneShot && e.clipPath == clip;
    }));
  }
  static long Lines(const rt::LogCapture& log, const std::string& line) {
    // Compares whole lines, so a longer message that merely contains the text is not counted.
    return std::count(log.Lines().begin(), log.Lines().end(), line);
  }

  // A child of the model, active or not.
  static rt::GameObject& ModelChild(const char* name) {
    return Obj("Model").GetTransform().Find(name)->GetGameObject();
  }
  // An active fire effect named `name` under the model; it starts next frame. (An inactive
  // one would not start at all.)
  rt::GameObject& Fire(const std::string& name) {
    rt::GameObject& fire = m_runtime.GetScene().CreateObject(name, &Obj("Model").GetTransform());
    fire.AddComponent<FireControl>();
    return fire;
  }
};

TEST_F(FootFireTest, FiresOfTheModelTakeTheirSlotsAndStartOffWhenTheSlotWasEmpty) {
  // The scene gives speedFire two null entries, and the fixture's first step has filled them. Slot
  // 0 belongs to fire_L and slot 1 to fire_R.
  std::vector<rt::Ref<rt::GameObject>>& fires = Player().speedFire;
  ASSERT_EQ(fires.size(), 2u);
  EXPECT_EQ(fires[0].Get(), &ModelChild("fire_L"));
  EXPECT_EQ(fires[1].Get(), &ModelChild("fire_R"));
  EXPECT_FALSE(fires[0]->ActiveSelf());
  EXPECT_FALSE(fires[1]->ActiveSelf());
}

TEST_F(FootFireTest, ANewFireTakesOverTheStateOfTheFireItReplacesWhileThatOneExists) {
  // What the slot holds when the new fire starts. Removed is an object already gone behind a
  // reference still in the slot; None is a reference that never pointed at anything.
  enum class Occupant { Active, Inactive, MarkedForRemoval, Removed, None };
  struct Case {
    const char* name;
    Occupant occupant;
    bool expectActive;
  };
  // Example: for fire_R with MarkedForRemoval, slot 1 holds an active object that still exists
  // when the new fire starts, so the new one stays on. With Removed the object is gone by then,
  // the slot counts as empty and the new fire goes off.
  const Case cases[] = {
      {"fire_L", Occupant::Active, true},
      {"fire_R", Occupant::Inactive, false},
      {"fire_L", Occupant::Inactive, false},
      {"fire_R", Occupant::MarkedForRemoval, true},
      {"fire_L", Occupant::Removed, false},
      {"fire_R", Occupant::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " occupant " + std::to_string(static_cast<int>(c.occupant)));
    const size_t slot = std::string(c.name) == "fire_L" ? 0 : 1;
    std::vector<rt::Ref<rt::GameObject>>& fires = Player().speedFire;
    rt::GameObject& old = m_runtime.GetScene().CreateObject("oldFire");
    old.SetActive(c.occupant != Occupant::Inactive);
    // With None the old object is still created but left out of the slot, so its active state must
    // not influence the new fire.
    fires[slot] = c.occupant == Occupant::None ? rt::Ref<rt::GameObject>{} : rt::RefOf(old);
    if (c.occupant == Occupant::Removed) {
      rt::Destroy(old);
      // Destruction takes effect during a step, so this one runs before the new fire exists;
      // otherwise the case would be the same as MarkedForRemoval.
      m_runtime.Step(kDt);
    }
    // A copy, not a reference into the vector: a reference would change along with the slot and
    // the comparison below could never fail.
    const rt::Ref<rt::GameObject> other = fires[1 - slot];

    rt::GameObject& fire = Fire(c.name);
    // Marked before the step but removed later in it, so the new fire's start still finds the old
    // object and its state.
    if (c.occupant == Occupant::MarkedForRemoval) rt::Destroy(old);
    m_runtime.Step(kDt);
    EXPECT_EQ(fires[slot].Get(), &fire);
    EXPECT_EQ(fires[1 - slot], other);
    EXPECT_EQ(fire.ActiveSelf(), c.expectActive);
    // In the two excluded cases the object has been destroyed already, and the reference to it no
    // longer names a live object.
    if (c.occupant != Occupant::Removed && c.occupant != Occupant::MarkedForRemoval) rt::Destroy(old);
  }
}

TEST_F(FootFireTest, AFireWithAnyOtherNameIsNotEnteredAndKeepsItsState) {
  const std::vector<rt::Ref<rt::GameObject>> before = Player().speedFire;
  // Near misses: wrong case, a suffix, no side at all. Staying active shows that the fire was not
  // handled, since one entered here would have taken over the inactive state of the slot's present
  // fire.
  for (const char* name : {"fire_l", "fire_L2", "fire", "Fire_R"}) {
    rt::GameObject& fire = Fire(name);
    m_runtime.Step(kDt);
    EXPECT_TRUE(fire.ActiveSelf()) << name;
    EXPECT_EQ(Player().speedFire, before) << name;
  }
}

// A copy of a model outside the character (the shop's preview) must not steal the slots:
// the character's speed-up would then light the copy's fires instead of its own.
TEST_F(FootFireTest, AFireOutsideTheCharacterTakesNoSlotAndStartsOff) {
  const std::vector<rt::Ref<rt::GameObject>> before = Player().speedFire;
  // Created at the root, so there is no character above the fires in the hierarchy even though
  // their names match.
  rt::GameObject& copy = m_runtime.GetScene().CreateObject("PreviewModel");
  for (const char* name : {"fire_L", "fire_R"}) {
    rt::GameObject& fire = m_runtime.GetScene().CreateObject(name, &copy.GetTransform());
    fire.AddComponent<FireControl>();
    m_runtime.Step(kDt);
    EXPECT_EQ(Player().speedFire, before) << name;
    EXPECT_FALSE(fire.ActiveSelf()) << name;
  }
}

TEST_F(FootFireTest, AMissingSlotOrCharacterIsAnErrorAndLeavesTheFireAlone) {
  rt::LogCapture log;
  // Keeps slot 0 and drops slot 1, so fire_R has nowhere to go while fire_L still does. The single
  // error expected below also shows that the left fire caused none.
  Player().speedFire.resize(1);
  rt::GameObject& right = Fire("fire_R");
  rt::GameObject& left = Fire("fire_L");
  m_runtime.Step(kDt);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("fire_R")) << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(right.ActiveSelf());
  ASSERT_EQ(Player().speedFire.size(), 1u);
  EXPECT_EQ(Player().speedFire[0].Get(), &left);

  log.Clear();
  rt::Destroy(Obj("Player"));
  // The character has to be gone before the orphan starts. From here on Player() must not be used,
  // as it dereferences the instance.
  m_runtime.Step(kDt);
  rt::GameObject& orphan = m_runtime.GetScene().CreateObject("fire_L");
  orphan.AddComponent<FireControl>();
  m_runtime.Step(kDt);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("PlayerControl")) << ::testing::PrintToString(log.Lines());
  // With a character in the scene, a fire outside it goes off; with none, the fire is left as it
  // was.
  EXPECT_TRUE(orphan.ActiveSelf());
}

TEST_F(FootFireTest, BothFeetInADeathVolumeInOneFrameKillTheCharacterOnce) {
  Run();
  rt::LogCapture log;
  // The feet are at x -0.3 and 0.3 and the volume reaches from -1 to 1, so both enter in the same
  // step: two log lines, but one end of the run and one fail sound.
  Put("DeathVolume", BothFeet());
  m_runtime.Step(kDt);
  EXPECT_EQ(Lines(log, "Trigger: Trigger_Dead"), 2);
  EXPECT_FALSE(Player().IsRunning());
  EXPECT_EQ(Played("Audios/Sounds/fail"), 1u);
  EXPECT_TRUE(Obj("Canvas").GetTransform().Find("RetryUI")->GetGameObject().ActiveSelf());

  // After the run has ended a death volume changes nothing.
  Put("DeathVolume", kAway);
  // A step with the volume away ends the contact, so that putting it back counts as entering
  // again.
  m_runtime.Step(kDt);
  Put("DeathVolume", BothFeet());
  m_runtime.Step(kDt);
  // The log was not cleared: two lines from the first contact and two from this one. The sound
  // count stays at 1.
  EXPECT_EQ(Lines(log, "Trigger: Trigger_Dead"), 4);
  EXPECT_EQ(Played("Audios/Sounds/fail"), 1u);
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

TEST_F(FootFireTest, ADeathVolumeBeforeTheRunIsLiveIsOnlyLogged) {
  rt::LogCapture log;
  Put("DeathVolume", BothFeet());
  m_runtime.Step(kDt);
  EXPECT_EQ(Lines(log, "Trigger: Trigger_Dead"), 2);
  EXPECT_EQ(Played("Audios/Sounds/fail"), 0u);
  Put("DeathVolume", kAway);
  // The earlier contact must not have spoiled the character: Go still starts a live run.
  Run();
}

TEST_F(FootFireTest, ASpeedUpVolumeLightsTheFiresAndASecondOneProlongsTheSpeedUp) {
  rt::LogCapture log;
  // The volume is 0.4 wide and centred on the left foot, covering x from -0.5 to -0.1. The right
  // foot begins at 0.2, hence a single line. The run was not started, so the speed-up does not
  // depend on it.
  Put("SpeedVolume", At("footL"));
  m_runtime.Step(kDt);
  EXPECT_EQ(Lines(log, "Trigger: Trigger_Speedup"), 1);
  ASSERT_TRUE(Player().IsSpeedUp());
  const double first = m_runtime.Now();
  EXPECT_TRUE(ModelChild("fire_L").ActiveSelf());
  EXPECT_TRUE(ModelChild("fire_R").ActiveSelf());

  m_runtime.Simulate(2.0f);
  Put("SpeedVolume", kAway);
  m_runtime.Step(kDt);
  Put("SpeedVolume", At("footR"));
  // About 2.03 seconds after the first contact: two simulated seconds plus the two steps around
  // the move.
  m_runtime.Step(kDt);
  EXPECT_EQ(Lines(log, "Trigger: Trigger_Speedup"), 2);
  const double second = m_runtime.Now();

  // 3.5 seconds after the first contact, past the 3 seconds that one volume gives, so the speed-up
  // can only still be on because of the second.
  m_runtime.Simulate(static_cast<float>(first + 3.5 - m_runtime.Now()));
  EXPECT_TRUE(Player().IsSpeedUp()) << "the second volume moved the end";
  // Two frames past 3 seconds from the second contact, about 5.07 after the first. The second
  // volume restarts the time and does not add to it: a sum would last until 6.
  m_runtime.Simulate(static_cast<float>(second + 3 + 2 * kDt - m_runtime.Now()));
  EXPECT_FALSE(Player().IsSpeedUp());
  EXPECT_FALSE(ModelChild("fire_L").ActiveSelf());
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

TEST_F(FootFireTest, OtherVolumesAreOnlyLogged) {
  rt::LogCapture log;
  // The same volume with another tag, so the tag alone makes the difference from the speed-up
  // test.
  Obj("SpeedVolume").SetTag("Block_Pass");
  Put("SpeedVolume", At("footL"));
  m_runtime.Step(kDt);
  EXPECT_EQ(Lines(log, "Trigger: Block_Pass"), 1);
  EXPECT_FALSE(Player().IsSpeedUp());
  // A foot touching a volume with this tag does not raise the character's count of passed blocks.
  EXPECT_EQ(Player().GetPassBlock(), 0);
}

}  // namespace
