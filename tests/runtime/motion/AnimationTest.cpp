/*
 * Steps a Runtime by hand and checks the poses, clip times and blend weights that an Animation
 * leaves on a small rig, then checks how clips are loaded and parsed. A fixture test starts clips
 * with Play or CrossFade, steps, and reads the transforms, which the clips write only during a
 * step. The step after a start shows time 0, so after n steps of 0.25 s a fresh clip stands at (n
 * − 1) · 0.25, wrapped or held at its length. The rig is built anew for each test. The last three
 * tests do without it, using a temporary folder or the parser alone.
 */
#include "rt/motion/Animation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"

namespace rt {
namespace {

constexpr float kDt = 0.25f;  // exact in binary, so clip times land on keys

// A rig Rig/Body/FootL with an Animation on Rig, clips from tests/fixtures/anim.
class AnimationTest : public ::testing::Test {
 public:
  // The object names matter: tracks find their targets by name paths such as Body/FootL below the
  // object that holds the Animation.
  AnimationTest() {
    rig = &runtime.GetScene().CreateObject("Rig");
    body = &runtime.GetScene().CreateObject("Body", &rig->GetTransform());
    foot = &runtime.GetScene().CreateObject("FootL", &body->GetTransform());
    anim = &rig->AddComponent<Animation>();
    for (const char* name : {"walk", "hop", "left", "right", "up", "wave", "partial"})
      EXPECT_TRUE(anim->AddClip(runtime.GetAnimation().LoadClip(std::string("anim/") + name))) << name;
  }

  Vector3 Foot() const { return foot->GetTransform().LocalPosition(); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) runtime.Step(kDt);
  }

  Runtime runtime{RuntimeOptions{.assetsDir = SPLITSTRIDE_TEST_FIXTURES}};
  // These pointers are borrowed from the runtime's scene and must not be used after their object
  // has been destroyed.
  GameObject* rig = nullptr;
  GameObject* body = nullptr;
  GameObject* foot = nullptr;
  Animation* anim = nullptr;
};

void ExpectNear(const Vector3& got, const Vector3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(AnimationTest, ClipMovesNamedChildAndLoops) {
  ASSERT_TRUE(anim->Play("walk"));
  Steps(1);  // the frame it starts shows time 0
  ExpectNear(Foot(), {0, 0, 0});
  Steps(1);
  const Transform& t = foot->GetTransform();
  // walk moves the foot 4 units per second along Z, so 0.25 s gives 1.
  ExpectNear(t.LocalPosition(), {0, 0, 1});
  ExpectNear(t.LocalScale(), {1.5f, 1.5f, 1.5f});
  // 22.5° of the 90° yaw, slerped.
  ExpectNear(Math::Forward(t.LocalRotation()), {std::sin(22.5f * Math::kDeg2Rad), 0, std::cos(22.5f * Math::kDeg2Rad)});
  // Six steps in all: the first showed 0 and the other five add 1.25 s to a clip of length 1.
  Steps(4);  // time 1.25 wraps to 0.25
  EXPECT_TRUE(anim->IsPlaying("walk"));
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.25f);
  ExpectNear(Foot(), {0, 0, 1});
  ExpectNear(body->GetTransform().LocalPosition(), {0, 0, 0});  // not animated by walk
}

// The step that reaches the end still writes the last pose, though the clip no longer reads as
// playing afterwards.
TEST_F(AnimationTest, OnceClipHoldsLastPoseAndStopsAtItsEnd) {
  anim->Play("hop");
  Steps(2);
  EXPECT_TRUE(anim->IsPlaying("hop"));
  ExpectNear(Foot(), {0, 1.5f, 0});
  Steps(1);  // reaches 0.5, its length
  EXPECT_FALSE(anim->IsPlaying("hop"));
  // Without a name the question is whether any clip plays.
  EXPECT_FALSE(anim->IsPlaying());
  ExpectNear(Foot(), {0, 2, 0});
  // Nothing writes the foot any more: what the game sets stays.
  foot->GetTransform().SetLocalPosition({5, 5, 5});
  Steps(3);
  ExpectNear(Foot(), {5, 5, 5});
}

TEST_F(AnimationTest, PlayOfAPlayingClipRestartsIt) {
  anim->Play("walk");
  Steps(3);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.5f);
  // Play resets the time even though the clip is running, so the next step shows 0 and not 0.75.
  // CrossFade to a running clip keeps its time.
  anim->Play("walk");
  Steps(1);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.0f);
  ExpectNear(Foot(), {0, 0, 0});
}

TEST_F(AnimationTest, PlayStopsTheOtherClipsOfItsLayerOnly) {
  anim->Play("walk");
  anim->Play("wave");  // layer 1: walk goes on under it
  Steps(2);
  EXPECT_TRUE(anim->IsPlaying("walk"));
  EXPECT_TRUE(anim->IsPlaying("wave"));
  ExpectNear(Foot(), {0, 0, 9});                                        // full-weight layer 1 wins the position
  ExpectNear(foot->GetTransform().LocalScale(), {1.5f, 1.5f, 1.5f});    // walk still scales
  // left shares walk's layer, so walk stops at once, before any step, while wave on layer 1 is
  // untouched.
  anim->Play("left");
  EXPECT_FALSE(anim->IsPlaying("walk"));
  EXPECT_TRUE(anim->IsPlaying("wave"));
}

TEST_F(AnimationTest, CrossFadeMovesWeightsOverTimeThenStopsTheFadedOutClip) {
  anim->Play("left");
  Steps(1);
  // The fade is linear over its one second, so each step after the first moves 0.25 of weight from
  // left to right.
  ASSERT_TRUE(anim->CrossFade("right", 1.0f));
  EXPECT_TRUE(anim->IsPlaying("right"));
  Steps(1);  // the frame it is asked shows the starting weights
  EXPECT_FLOAT_EQ(anim->Weight("left"), 1.0f);
  EXPECT_FLOAT_EQ(anim->Weight("right"), 0.0f);
  ExpectNear(Foot(), {-1, 0, 0});
  Steps(1);
  EXPECT_FLOAT_EQ(anim->Weight("left"), 0.75f);
  EXPECT_FLOAT_EQ(anim->Weight("right"), 0.25f);
  // Position is the weighted mix of left's −1 and right's +1: −1 · 0.75 + 1 · 0.25 = −0.5.
  ExpectNear(Foot(), {-0.5f, 0, 0});
  Steps(2);
  EXPECT_TRUE(anim->IsPlaying("left"));  // fading out still reads as playing
  EXPECT_FLOAT_EQ(anim->Weight("left"), 0.25f);
  // At weight 0 the faded-out clip is stopped, and right alone holds the foot at +1.
  Steps(1);
  EXPECT_FALSE(anim->IsPlaying("left"));
  EXPECT_FLOAT_EQ(anim->Weight("right"), 1.0f);
  ExpectNear(Foot(), {1, 0, 0});
}

TEST_F(AnimationTest, CrossFadeInterruptedByAnotherStartsFromThePresentWeights) {
  anim->Play("left");
  anim->CrossFade("right", 1.0f);
  Steps(3);  // halfway: left 0.5, right 0.5
  ExpectNear(Foot(), {0, 0, 0});
  // Each old clip fades to 0 from the weight it has now, not from 1. After a quarter of the fade
  // left and right are at 0.5 · 0.75 = 0.375 and up is at 0.25, so the weights still add up to 1.
  anim->CrossFade("up", 1.0f);
  Steps(1);
  ExpectNear(Foot(), {0, 0, 0});  // no jump
  Steps(1);
  EXPECT_FLOAT_EQ(anim->Weight("left"), 0.375f);
  EXPECT_FLOAT_EQ(anim->Weight("right"), 0.375f);
  EXPECT_FLOAT_EQ(anim->Weight("up"), 0.25f);
  ExpectNear(Foot(), {0, 0.25f, 0});
  Steps(3);
  EXPECT_FALSE(anim->IsPlaying("left"));
  EXPECT_FALSE(anim->IsPlaying("right"));
  EXPECT_TRUE(anim->IsPlaying("up"));
  ExpectNear(Foot(), {0, 1, 0});
}

TEST_F(AnimationTest, CrossFadeToAPlayingClipLetsItGoOn) {
  anim->Play("walk");
  Steps(3);
  // The clip is already at full weight, so this changes neither its weight nor its time: it goes
  // from 0.5 to 0.75.
  anim->CrossFade("walk", 0.3f);
  Steps(1);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.75f);
  // Back to a clip that is fading out: it goes on and fades in from where it was.
  anim->CrossFade("left", 1.0f);
  Steps(3);
  EXPECT_FLOAT_EQ(anim->Weight("walk"), 0.5f);
  anim->CrossFade("walk", 1.0f);
  Steps(2);
  // The new fade covers what is left from 0.5 to 1, and a quarter of it is done: 0.5 + 0.5 · 0.25
  // = 0.625.
  EXPECT_FLOAT_EQ(anim->Weight("walk"), 0.625f);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.0f);  // 0.75 + 5 frames, wrapped
}

TEST_F(AnimationTest, UnknownClipNamesAreRefused) {
  LogCapture log;
  EXPECT_FALSE(anim->IsPlaying("nope"));
  EXPECT_FALSE(anim->Play("nope"));
  EXPECT_FALSE(anim->CrossFade("nope", 0.3f));
  // Three calls were refused but only two log: asking IsPlaying about an unknown name is no error.
  EXPECT_EQ(log.ErrorCount(), 2);
  EXPECT_TRUE(log.Contains("no clip named \"nope\""));
  // Clip names are unique within one Animation, so AddClip answers false to a name it already
  // holds.
  EXPECT_FALSE(anim->AddClip(runtime.GetAnimation().LoadClip("anim/walk")));  // a second "walk"
}

TEST_F(AnimationTest, MissingOrRemovedDescendantsAreSkipped) {
  LogCapture log;
  anim->Play("partial");
  Steps(1);
  ExpectNear(body->GetTransform().LocalPosition(), {0, 5, 0});
  ExpectNear(rig->GetTransform().LocalScale(), {2, 2, 2});  // "" is the animated object itself
  anim->Play("walk");
  Destroy(*foot);
  // Two steps are needed, as Destroy removes the object during a step: the second one samples walk
  // with its target gone, and that must neither log an error nor stop the clip.
  Steps(2);
  EXPECT_EQ(log.ErrorCount(), 0);
  EXPECT_TRUE(anim->IsPlaying("walk"));
}

TEST_F(AnimationTest, ADescendantMovedOutFromUnderTheObjectIsLeftAlone) {
  anim->Play("walk");
  Steps(2);
  ExpectNear(Foot(), {0, 0, 1});
  GameObject& elsewhere = runtime.GetScene().CreateObject("Elsewhere");
  // The clip keeps running while its target is elsewhere; only the writes to the foot stop.
  foot->GetTransform().SetParent(&elsewhere.GetTransform(), false);
  foot->GetTransform().SetLocalPosition({7, 7, 7});
  Steps(2);
  ExpectNear(Foot(), {7, 7, 7});
  // Put back, it is animated again.
  foot->GetTransform().SetParent(&body->GetTransform(), false);
  Steps(1);
  // Five steps bring the clip to 1.0, which wraps to 0, so the foot must come back from (7, 7, 7)
  // to the pose walk has there.
  ExpectNear(Foot(), {0, 0, 4 * anim->ClipTime("walk")});
}

TEST_F(AnimationTest, OnlyEnabledAnimationsOnActiveObjectsAreSampled) {
  anim->Play("walk");
  Steps(2);
  rig->SetActive(false);
  // The count drops as soon as the object is deactivated, without waiting for a step.
  EXPECT_EQ(runtime.GetAnimation().ActiveCount(), 0u);
  Steps(2);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.25f);
  rig->SetActive(true);
  anim->SetEnabled(false);
  Steps(1);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.25f);
  // Time stood still while the object was inactive or the component disabled, and the first step
  // afterwards adds a normal 0.25, with no restart and no catching up.
  anim->SetEnabled(true);
  Steps(1);
  EXPECT_FLOAT_EQ(anim->ClipTime("walk"), 0.5f);
}

TEST_F(AnimationTest, TemplateConfiguresClipsAndPlaysTheDefaultOne) {
  LogCapture log;
  TemplatePtr tpl = runtime.GetAssets().LoadTemplate("anim/Rig");
  ASSERT_TRUE(tpl);
  GameObject& obj = tpl->Instantiate(runtime.GetScene(), nullptr);
  Ref<Animation> a = obj.GetComponent<Animation>();
  // The missing and the damaged clip are logged with their paths and left out.
  EXPECT_EQ(log.ErrorCount(), 2);
  EXPECT_TRUE(log.Contains("anim/nothing_here"));
  EXPECT_TRUE(log.Contains("anim/damaged.clip.json at /tracks/0/position/1/time: key times must increase"));
  EXPECT_TRUE(a->HasClip("walk"));
  EXPECT_TRUE(a->HasClip("hop"));
  EXPECT_FALSE(a->HasClip("damaged"));
  EXPECT_TRUE(a->IsPlaying("walk"));
  Steps(2);
  ExpectNear(obj.GetTransform().Find("Body/FootL")->LocalPosition(), {0, 0, 1});
  // Clips are cached per runtime: a second instance logs the damaged one no more.
  log.Clear();
  // The missing path is reported again for each instance, hence one error here instead of two.
  tpl->Instantiate(runtime.GetScene(), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("anim/nothing_here"));
}

// Samples at uneven steps (several keys skipped, the loop's wrap, a restart back at 0) land
// between the right keys, and each turn goes the short way, also where a key is the
// negated neighbour's or equal to it.
TEST_F(AnimationTest, SamplesFindTheirKeysWhereverTimeJumps) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "jumpy";
  clip->length = 2;
  AnimationClip::Track track;
  track.path = "Body";
  const Quaternion turned = Math::Euler(0, 80, 0);
  // Six keys 0.4 s apart fill the clip's 2 s. The two negated ones name ordinary turns with the
  // opposite sign, so blending from their neighbours without flipping the sign would go the long
  // way round.
  const std::vector<Quaternion> turns = {Math::Euler(0, 0, 0), turned, -Math::Euler(0, 120, 10),
                                         -Math::Euler(0, 120, 10), Math::Euler(40, 0, 0), Math::Euler(0, 0, 0)};
  for (size_t k = 0; k < turns.size(); ++k) {
    const float time = 0.4f * static_cast<float>(k);
    // Using k² gives every interval its own slope, so a wrong pair of keys shows in x.
    track.position.push_back({time, {static_cast<float>(k * k), 0, 1}});
    track.rotation.push_back({time, turns[k]});
  }
  clip->tracks.push_back(track);
  ASSERT_TRUE(anim->AddClip(clip));
  ASSERT_TRUE(anim->Play("jumpy"));

  // Works out the expected pose on its own with a plain search from the first key. At time 0.9 it
  // stops at i = 3, between keys 0.8 and 1.2, with u = 0.25 and x = 4 + 5 · 0.25 = 5.25.
  const auto expect = [&](float time) {
    SCOPED_TRACE(time);
    size_t i = 1;
    while (i + 1 < track.rotation.size() && track.rotation[i].time <= time) ++i;
    const auto& a = track.rotation[i - 1];
    const auto& b = track.rotation[i];
    const float u = (time - a.time) / (b.time - a.time);
    const Quaternion want = glm::slerp(a.value, b.value, u);
    const Quaternion got = body->GetTransform().LocalRotation();
    // The absolute value accepts either sign of the quaternion, since both are the same turn.
    EXPECT_NEAR(std::fabs(glm::dot(got, want)), 1.0f, 1e-6f);
    // The short way: never further from either key than the keys are from each other.
    EXPECT_GE(std::fabs(glm::dot(got, a.value)) + 1e-6f, std::fabs(glm::dot(a.value, b.value)));
    const Vector3 pa = track.position[i - 1].value, pb = track.position[i].value;
    ExpectNear(body->GetTransform().LocalPosition(), pa + (pb - pa) * u);
  };
  runtime.Step(0.1f);  // shows time 0
  // The clip times reached are 0.05, 0.15, 1.05, 1.10, 1.40, then 2.10 wrapped to 0.10, then 0.35
  // and 1.45. The step of 0.9 jumps over two keys and the one of 0.7 crosses the loop's end.
  for (float dt : {0.05f, 0.1f, 0.9f, 0.05f, 0.3f, 0.7f, 0.25f, 1.1f}) {
    runtime.Step(dt);
    expect(anim->ClipTime("jumpy"));
  }
  anim->Play("jumpy");  // back to 0 from late in the clip
  runtime.Step(0.1f);
  expect(0);
  runtime.Step(0.5f);
  expect(anim->ClipTime("jumpy"));
}

// Clips read ahead on the worker answer and log exactly as clips read when asked, also for
// files changed, removed or added after the worker read them.
TEST(AnimationClipTest, ClipsReadAheadAnswerAsClipsReadWhenAsked) {
  testsupport::TempDir dir("clips");
  const std::string clip = R"({"length": 1, "tracks": [{"path": "", "scale": [{"time": 0, "value": [1, 1, 1]}]}]})";
  const std::string longer = R"({"length": 3, "tracks": [{"path": "", "scale": [{"time": 0, "value": [1, 1, 1]}]}]})";
  dir.Write("c/first.clip.json", clip);
  dir.Write("c/kept.clip.json", R"({"name": "own", "length": 2, "tracks": [{"path": "A", "scale": [{"time": 0, "value": [1, 1, 1]}]}]})");
  dir.Write("c/bad.clip.json", "{");
  dir.Write("c/deep/changed.clip.json", clip);
  dir.Write("c/gone.clip.json", clip);
  dir.Write("c/fixed.clip.json", "[]");
  // bad is asked for twice to show that the second answer is also none but logs nothing more. late
  // does not exist yet when the worker reads.
  const char* paths[] = {"c/kept", "c/bad", "c/bad", "c/deep/changed", "c/gone", "c/fixed", "c/late", "c/none", "c/first"};

  // What a run is judged by: name and length of each clip in the order asked, and the log lines in
  // order.
  struct Outcome {
    std::vector<std::string> answers;
    std::vector<std::string> lines;
  };
  auto run = [&](bool ahead) {
    // Each run gets its own runtime, so no clip cached by the first can answer in the second.
    Runtime runtime{RuntimeOptions{.assetsDir = dir.Path()}};
    if (ahead) runtime.GetAnimation().Prefetch();
    LogCapture log;
    runtime.GetAnimation().LoadClip("c/first");  // the worker is done from here on
    // These edits come after the worker has read the folder, so an answer taken from its copy
    // without checking the file would be stale: changed must give length 3, not 1.
    dir.Write("c/deep/changed.clip.json", longer);
    std::filesystem::remove(dir.Path() / "c/gone.clip.json");
    dir.Write("c/fixed.clip.json", clip);
    dir.Write("c/late.clip.json", clip);
    Outcome out;
    for (const char* path : paths) {
      auto got = runtime.GetAnimation().LoadClip(path);
      out.answers.push_back(got ? got->name + " " + std::to_string(got->length) : "none");
    }
    out.lines = log.Lines();
    // Put back for the other run.
    dir.Write("c/deep/changed.clip.json", clip);
    dir.Write("c/gone.clip.json", clip);
    dir.Write("c/fixed.clip.json", "[]");
    std::filesystem::remove(dir.Path() / "c/late.clip.json");
    // The folder is back in its starting state by now, which the second run needs for a fair
    // comparison.
    return out;
  };
  const Outcome plain = run(false);
  const Outcome ahead = run(true);
  EXPECT_EQ(ahead.answers, plain.answers);
  EXPECT_EQ(ahead.lines, plain.lines);
  // Comparing with fixed answers as well rules out both runs being wrong in the same way.
  const std::vector<std::string> want = {"own 2.000000", "none", "none", "changed 3.000000", "none",
                                         "fixed 1.000000", "late 1.000000", "none", "first 1.000000"};
  EXPECT_EQ(ahead.answers, want);
  ASSERT_EQ(ahead.lines.size(), 3u);  // bad once, gone, none
  EXPECT_NE(ahead.lines[0].find("c/bad.clip.json at /: not JSON"), std::string::npos) << ahead.lines[0];
}

// Each text has one fault, and the message must name it, mostly with its place as a path into the
// JSON, such as /tracks/0/position/0/time.
TEST(AnimationClipTest, DamagedClipsAreRefusedNamingTheFault) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"{", "c.clip.json at /: not JSON"},
      {"[]", "at /: expected a clip object"},
      {R"({"tracks": []})", "the clip has no \"length\""},
      {R"({"length": 0, "tracks": []})", "at /length: the length must be more than 0"},
      {R"({"length": 1})", "the clip has no \"tracks\""},
      {R"({"length": 1, "wrap": "pingpong", "tracks": []})", "at /wrap: expected \"loop\" or \"once\""},
      {R"({"length": 1, "speed": 2, "tracks": []})", "at /speed: unknown member of a clip"},
      {R"({"length": 1, "layer": -1, "tracks": []})", "at /layer: expected an integer layer"},
      {R"({"length": 1, "tracks": [{"position": [{"time": 0, "value": [0, 0, 0]}]}]})",
       "at /tracks/0: the track has no \"path\""},
      {R"({"length": 1, "tracks": [{"path": "A"}]})", "at /tracks/0: the track has no keys"},
      {R"({"length": 1, "tracks": [{"path": "A", "position": []}]})", "at /tracks/0/position: expected a non-empty"},
      {R"({"length": 1, "tracks": [{"path": "A", "position": [{"time": 2, "value": [0, 0, 0]}]}]})",
       "at /tracks/0/position/0/time: a key time must lie in 0..length"},
      {R"({"length": 1, "tracks": [{"path": "A", "scale": [{"time": 0, "value": [0, 0]}]}]})",
       "at /tracks/0/scale/0/value: expected [x, y, z]"},
      {R"({"length": 1, "tracks": [{"path": "A", "rotation": [{"time": 0, "value": [0, "a", 0]}]}]})",
       "at /tracks/0/rotation/0/value/1: expected a number"},
      {R"({"length": 1, "tracks": [{"path": "A", "scale": [{"time": 0, "value": [1, 1, 1]}]},
                                  {"path": "A", "scale": [{"time": 0, "value": [1, 1, 1]}]}]})",
       "at /tracks/1/path: a second track for \"A\""},
  };
  for (const Case& c : cases) {
    try {
      // The second argument is the file name used in messages, the third the clip's name if the
      // text gives none.
      AnimationClip::Parse(c.text, "c.clip.json", "c");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const AnimationClipError& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
}

TEST(AnimationClipTest, ReadsNameWrapLayerAndEulerRotations) {
  // The text begins with a UTF-8 byte order mark, which the parser has to skip before the JSON.
  auto clip = AnimationClip::Parse(
      "\xEF\xBB\xBF" R"({"name": "spin", "length": 2, "wrap": "once", "layer": 3, "tracks": [
        {"path": "", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [90, 0, 0]}]}]})",
      "spin.clip.json", "fallback");
  EXPECT_EQ(clip->name, "spin");
  EXPECT_EQ(clip->wrap, WrapMode::Once);
  EXPECT_EQ(clip->layer, 3);
  ASSERT_EQ(clip->tracks.size(), 1u);
  // Rotation keys are written as Euler angles in degrees but stored as quaternions; this is the
  // key at time 2.
  const Quaternion q = clip->tracks[0].rotation[1].value;
  ExpectNear(Math::Forward(q), {0, -1, 0});  // pitch 90 turns forward down
  // With no "name" in the text the fallback is used.
  EXPECT_EQ(AnimationClip::Parse(R"({"length": 1, "tracks": []})", "x", "fallback")->name, "fallback");
}

}  // namespace
}  // namespace rt
