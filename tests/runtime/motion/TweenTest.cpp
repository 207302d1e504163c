// Tweens: timing, easing, loops, sequences, kills and pauses, safety, and each kind of tween.
//
// Sections:
//   easing and settings: TweenEase, TweenSettings
//   timing and ending: starts, kills, duration zero, callbacks that kill or make tweens
//   safety: gone targets in and out of safe mode, errors in user code
//   loops and sequences: restart and yoyo, append and insert, kills from inside
//   by target: KillAndPauseByTarget
//   each kind: rotation, shake (TweenShake), move and snap, slider, the newer tween writes last
//   the pool: records reused, old handles dead

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"
#include "rt/motion/Ease.h"
#include "rt/motion/Tween.h"
#include "rt/ui/Ui.h"

namespace {

using rt::Ease;
using rt::LoopType;
using rt::Tween;
using rt::Tweens;
using rt::Vector3;

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() { runtime.GetTweens().SetDefaultEase(Ease::Linear); }

  rt::Transform& Make(const std::string& name, rt::Transform* parent = nullptr) {
    return runtime.GetScene().CreateObject(name, parent).GetTransform();
  }
  void Step(float dt) { runtime.Step(dt); }
  size_t Active() { return runtime.GetTweens().ActiveCount(); }

  rt::Runtime runtime;
};

// Angles compared on the circle.
bool SameAngle(float a, float b) { return std::abs(rt::Math::DeltaAngle(a, b)) < 1e-2f; }

TEST(TweenEase, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i < rt::Easing::kCount; ++i) {
    auto ease = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(rt::Easing::Name(ease)));
    EXPECT_EQ(rt::Easing::Evaluate(ease, 0), 0);
    EXPECT_EQ(rt::Easing::Evaluate(ease, 1), 1);
    EXPECT_EQ(rt::Easing::FromName(rt::Easing::Name(ease)), ease);
  }
  struct Case {
    Ease ease;
    float t, expected;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},      {Ease::InQuad, 0.5f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InOutCubic, 0.75f, 0.9375f},
      {Ease::OutCubic, 0.5f, 0.875f},  {Ease::InSine, 0.5f, 1 - std::cos(0.25f * 3.14159265f)},
      {Ease::OutBounce, 0.5f, 0.765625f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(rt::Easing::Evaluate(c.ease, c.t), c.expected, 1e-5f) << rt::Easing::Name(c.ease) << " at " << c.t;
  EXPECT_GT(rt::Easing::Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots
  EXPECT_EQ(rt::Easing::FromName("outquad"), std::nullopt);
}

TEST(TweenSettings, DefaultEaseComesFromTheSettingsFile) {
  const std::string fixtures = SPLITSTRIDE_TEST_FIXTURES "/tweens/";
  struct Case {
    std::string assets;
    Ease expected;
    int errors;
  } cases[] = {
      {"", Ease::OutQuad, 0},                      // no settings file
      {SPLITSTRIDE_ASSETS, Ease::OutQuad, 0},      // the shipped one
      {fixtures + "linear", Ease::Linear, 0},
      {fixtures + "unknown", Ease::OutQuad, 1},    // an unknown name is reported
      {fixtures + "broken", Ease::OutQuad, 1},     // so is a file that is no JSON
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assets);
    rt::LogCapture log;
    rt::Runtime runtime(rt::RuntimeOptions{.assetsDir = c.assets});
    EXPECT_EQ(log.ErrorCount(), c.errors);
    Tweens::Init(true, true);  // reads them again
    EXPECT_EQ(runtime.GetTweens().DefaultEase(), c.expected);
    EXPECT_EQ(log.ErrorCount(), 2 * c.errors);

    // A tween that sets none moves along the default curve; SetEase replaces it.
    rt::Transform& t = runtime.GetScene().CreateObject("t").GetTransform();
    rt::Transform& u = runtime.GetScene().CreateObject("u").GetTransform();
    Tweens::LocalMoveY(t, 1, 1);
    Tweens::LocalMoveY(u, 1, 1).SetEase(Ease::InQuad);
    runtime.Step(0.5f);
    EXPECT_NEAR(t.LocalPosition().y, rt::Easing::Evaluate(c.expected, 0.5f), 1e-5f);
    EXPECT_NEAR(u.LocalPosition().y, 0.25f, 1e-5f);
  }
}

TEST_F(TweenTest, StartsFromTheValueAtItsFirstAdvanceAndEndsOnTheEnd) {
  rt::Transform& t = Make("t");
  int done = 0;
  Tween tw = Tweens::Move(t, {10, 0, 0}, 1).OnComplete([&] { ++done; });
  t.SetPosition({2, 0, 0});  // the start pose is set after the tween is made
  EXPECT_TRUE(tw.IsActive());

  Step(0.25f);  // made before this frame's tween step: it advances by the whole dt
  EXPECT_NEAR(t.Position().x, 4, 1e-5f);
  Step(0.5f);
  EXPECT_NEAR(t.Position().x, 8, 1e-5f);
  EXPECT_EQ(done, 0);
  Step(0.5f);  // past the end: exactly the end value, once
  EXPECT_EQ(t.Position(), Vector3(10, 0, 0));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tw.IsActive());
  EXPECT_EQ(Active(), 0u);
  Step(0.5f);
  EXPECT_EQ(done, 1);
  tw.Kill(true);  // a dead handle does nothing
  tw.SetEase(Ease::InQuad).OnComplete([&] { ++done; });
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, KillStopsWhereItIsAndACompletingKillJumpsToTheEnd) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    rt::Transform& t = Make("t");
    int done = 0;
    Tween tw = Tweens::LocalMoveY(t, 4, 1).OnComplete([&] { ++done; });
    Step(0.5f);
    tw.Kill(complete);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(t.LocalPosition().y, complete ? 4.0f : 2.0f);
    EXPECT_EQ(done, complete ? 1 : 0);
    Step(0.5f);
    tw.Kill(true);
    EXPECT_EQ(t.LocalPosition().y, complete ? 4.0f : 2.0f);
    EXPECT_EQ(done, complete ? 1 : 0);
  }
}

TEST_F(TweenTest, DurationZeroAppliesTheEndAtCreationAndCompletesThen) {
  rt::Transform& t = Make("t");
  rt::Slider& slider = t.GetGameObject().AddComponent<rt::Slider>();
  float value = 0;
  int done = 0;
  std::vector<Tween> made = {
      Tweens::LocalMoveY(t, 3, 0),
      Tweens::SliderValue(slider, 0.7f, 0),
      Tweens::To([&] { return value; }, [&](float v) { value = v; }, 5, 0),
  };
  EXPECT_EQ(t.LocalPosition().y, 3);
  EXPECT_FLOAT_EQ(slider.Value(), 0.7f);
  EXPECT_EQ(value, 5);
  for (Tween& tw : made) {
    EXPECT_FALSE(tw.IsActive());
    tw.OnComplete([&] { ++done; });  // it already completed: runs at once
  }
  EXPECT_EQ(done, 3);
  Step(0.1f);
  made[0].OnComplete([&] { ++done; });  // once only
  EXPECT_EQ(done, 3);
  EXPECT_EQ(Active(), 0u);
}

TEST_F(TweenTest, ATweenKilledFromItsOwnCallbacksEndsOnce) {
  rt::Transform& t = Make("t");
  int done = 0;
  Tween self;
  self = Tweens::LocalMoveY(t, 1, 0.5f).OnComplete([&] {
    ++done;
    self.Kill(true);
    self.Kill();
  });
  // A setter that completes its own tween: the end value is written once more, no loop.
  float value = 0;
  int sets = 0, toDone = 0;
  Tween to;
  to = Tweens::To([&] { return value; },
                  [&](float v) {
                    value = v;
                    if (++sets == 1) to.Kill(true);
                  },
                  8, 1)
           .OnComplete([&] { ++toDone; });
  Step(0.25f);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(toDone, 1);
  Step(0.25f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(t.LocalPosition().y, 1);
  Step(0.25f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(toDone, 1);
  EXPECT_EQ(Active(), 0u);
}

TEST_F(TweenTest, ATweenMadeInACallbackStartsAtTheNextTweenStep) {
  rt::Transform& a = Make("a");
  rt::Transform& b = Make("b");
  Tween later;
  Tweens::LocalMoveY(a, 1, 0.25f).OnComplete([&] {
    Tweens::KillTarget(&a);  // killing from a callback is safe too
    later = Tweens::LocalMoveY(b, 1, 1);
  });
  Step(0.25f);
  EXPECT_TRUE(later.IsActive());
  EXPECT_EQ(b.LocalPosition().y, 0);
  Step(0.25f);
  EXPECT_NEAR(b.LocalPosition().y, 0.25f, 1e-5f);
}

TEST_F(TweenTest, SafeModeDropsATweenWhoseTargetIsGoneQuietly) {
  rt::Transform& t = Make("t");
  rt::GameObject& owner = runtime.GetScene().CreateObject("owner");
  rt::Slider& slider = owner.AddComponent<rt::Slider>();
  int done = 0, sets = 0;
  Tweens::Move(t, {5, 0, 0}, 1).OnComplete([&] { ++done; });
  Tweens::SliderValue(slider, 1, 1).OnComplete([&] { ++done; });
  Tweens::To([] { return 0.0f; }, [&](float) { ++sets; }, 1, 1).SetLink(slider).OnComplete([&] { ++done; });
  Step(0.25f);
  EXPECT_EQ(sets, 1);
  rt::LogCapture log;
  rt::Destroy(t.GetGameObject());
  rt::Destroy(owner);
  Step(0.25f);  // still there at this tween step, removed at the destruction step
  EXPECT_EQ(Active(), 3u);
  Step(0.25f);
  Step(1.0f);
  EXPECT_EQ(Active(), 0u);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(TweenTest, OutsideSafeModeAGoneTargetIsReportedAndStillNeverTouched) {
  Tweens::Init(true, false);
  rt::Transform& t = Make("t");
  int done = 0;
  Tweens::LocalMoveY(t, 1, 1).OnComplete([&] { ++done; });
  rt::Destroy(t.GetGameObject());
  Step(0.25f);
  rt::LogCapture log;
  Step(0.25f);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("target is gone"));
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Active(), 0u);
}

TEST_F(TweenTest, AnErrorInAGetterSetterOrCallbackEndsOnlyThatCall) {
  struct Case {
    const char* what;
    bool getterThrows, setterThrows, callbackThrows;
  } cases[] = {
      {"tween getter", true, false, false},
      {"tween setter", false, true, false},
      {"tween callback", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt::Transform& other = Make("other");
    Tweens::LocalMoveY(other, 1, 0.5f);
    rt::Component& blame = Make("camera").GetGameObject().AddComponent<rt::Slider>();
    int sets = 0, done = 0;
    Tween tw = Tweens::To(
                   [&] {
                     if (c.getterThrows) throw std::runtime_error("no value");
                     return 0.0f;
                   },
                   [&](float) {
                     ++sets;
                     if (c.setterThrows) throw std::runtime_error("bad value");
                   },
                   1, 0.5f)
                   .SetLink(blame)
                   .OnComplete([&] {
                     ++done;
                     if (c.callbackThrows) throw std::runtime_error("oops");
                   });
    rt::LogCapture log;
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains(std::string("error: ") + c.what + " in Slider on camera"));
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(done, c.callbackThrows ? 1 : 0);
    EXPECT_EQ(sets, c.getterThrows ? 0 : (c.setterThrows ? 1 : 2));
    EXPECT_EQ(other.LocalPosition().y, 1);  // the rest of the step went on
  }
}

TEST_F(TweenTest, LoopsRestartOrPlayBackwardsWithTheSameEase) {
  rt::Transform& yoyo = Make("yoyo");
  rt::Transform& restart = Make("restart");
  rt::Transform& twice = Make("twice");
  int done = 0;
  Tween endless = Tweens::LocalMoveY(yoyo, 1, 1).SetEase(Ease::InQuad).SetLoops(-1, LoopType::Yoyo);
  Tweens::LocalMoveY(restart, 1, 1).SetEase(Ease::InQuad).SetLoops(2, LoopType::Restart);
  Tweens::LocalMoveY(twice, 1, 1).SetEase(Ease::InQuad).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
  // At each quarter second: the yoyo runs back over the same curve, mirrored in time.
  const float yoyoAt[] = {0.0625f, 0.25f, 0.5625f, 1, 0.5625f, 0.25f, 0.0625f, 0, 0.0625f};
  const float restartAt[] = {0.0625f, 0.25f, 0.5625f, 0, 0.0625f, 0.25f, 0.5625f, 1};
  for (int i = 0; i < 9; ++i) {
    Step(0.25f);
    SCOPED_TRACE(i);
    EXPECT_NEAR(yoyo.LocalPosition().y, yoyoAt[i], 1e-5f);
    if (i < 8) {
      EXPECT_NEAR(restart.LocalPosition().y, restartAt[i], 1e-5f);
      EXPECT_NEAR(twice.LocalPosition().y, yoyoAt[i], 1e-5f);
    }
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(twice.LocalPosition().y, 0);  // two yoyo loops end at the start
  for (int i = 0; i < 4000; ++i) Step(0.25f);
  EXPECT_TRUE(endless.IsActive());  // never ends, and keeps its phase
  EXPECT_NEAR(yoyo.LocalPosition().y, 0.0625f, 1e-4f);
  endless.Kill(true);  // an endless tween completes on its end value
  EXPECT_EQ(yoyo.LocalPosition().y, 1);
}

TEST_F(TweenTest, SequenceAppendsAndInsertsOnItsOwnClock) {
  float height = 0, distance = 0, angle = 0;
  auto to = [](float& v, float end, float dur) {
    return Tweens::To([&v] { return v; }, [&v](float x) { v = x; }, end, dur);
  };
  std::vector<std::string> order;
  rt::Sequence seq = Tweens::Sequence();
  seq.Append(to(height, 1, 1).OnComplete([&] { order.push_back("height"); }))
      .Insert(0, to(distance, 1, 0.5f).OnComplete([&] { order.push_back("distance"); }))
      .Append(to(angle, 2, 1).OnComplete([&] { order.push_back("angle"); }))  // at 1 s, the end so far
      .Play();
  seq.OnComplete([&] { order.push_back("sequence"); });
  EXPECT_EQ(Active(), 1u);  // nested tweens belong to the sequence

  Step(0.25f);
  EXPECT_FLOAT_EQ(height, 0.25f);
  EXPECT_FLOAT_EQ(distance, 0.5f);
  EXPECT_EQ(angle, 0);
  Step(0.25f);
  Step(0.75f);
  EXPECT_FLOAT_EQ(height, 1);
  EXPECT_FLOAT_EQ(angle, 0.5f);
  EXPECT_EQ(order, (std::vector<std::string>{"distance", "height"}));
  Step(0.75f);
  EXPECT_FLOAT_EQ(angle, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"distance", "height", "angle", "sequence"}));
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(Active(), 0u);
}

TEST_F(TweenTest, KillingASequenceWithCompletionPutsEveryNestedTweenOnItsEnd) {
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete);
    float a = 0, b = 0;
    int done = 0;
    Tween first = Tweens::To([&] { return a; }, [&](float x) { a = x; }, 4, 1).OnComplete([&] { ++done; });
    Tween second = Tweens::To([&] { return b; }, [&](float x) { b = x; }, 6, 1).OnComplete([&] { ++done; });
    rt::Sequence seq = Tweens::Sequence().Insert(0, first).Append(second);
    seq.OnComplete([&] { ++done; });
    Step(0.5f);
    seq.Kill(complete);
    EXPECT_EQ(a, complete ? 4.0f : 2.0f);
    EXPECT_EQ(b, complete ? 6.0f : 0.0f);  // the second had not begun
    EXPECT_EQ(done, complete ? 3 : 0);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    Step(1.0f);
    EXPECT_EQ(done, complete ? 3 : 0);
    seq.Kill(true);
    EXPECT_EQ(done, complete ? 3 : 0);
  }
}

// The camera's case: the sequence is tied to its owner, its nested tweens write the owner's
// fields. Once the owner is gone nothing of it is touched, also not through a nested handle.
TEST_F(TweenTest, ASequenceTiedToAGoneOwnerNeverTouchesItsNestedTweensValues) {
  rt::GameObject& camera = runtime.GetScene().CreateObject("camera");
  float value = 0;
  int sets = 0, done = 0;
  Tween first = Tweens::To([&] { return value; }, [&](float v) { value = v, ++sets; }, 1, 1);
  Tween second = Tweens::To([&] { return value; }, [&](float v) { value = v, ++sets; }, 2, 1).OnComplete([&] { ++done; });
  rt::Sequence seq = Tweens::Sequence().Append(first).Append(second);
  seq.SetLink(camera).OnComplete([&] { ++done; });
  Step(0.5f);
  EXPECT_EQ(sets, 1);
  rt::Destroy(camera);
  Step(0.25f);  // removed at this frame's destruction step
  EXPECT_EQ(sets, 2);
  second.Kill(true);
  first.Kill(true);
  EXPECT_EQ(sets, 2);
  Step(0.25f);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(sets, 2);
  EXPECT_EQ(done, 0);
}

// A sequence's end follows its children: loops set on a child that has joined (even once the
// sequence plays) move it, and a tween appended then starts at the new end.
TEST_F(TweenTest, ASequenceEndsWhereItsChildrenEndAfterTheyChange) {
  float a = 0, b = 0;
  Tween first = Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1, 1);
  rt::Sequence seq = Tweens::Sequence().Append(first);
  int done = 0;
  seq.OnComplete([&] { ++done; }).Play();
  Step(0.5f);
  EXPECT_FLOAT_EQ(a, 0.5f);

  first.SetLoops(2);  // now ends at 2 s
  Step(0.75f);        // 1.25 s: the second loop
  EXPECT_FLOAT_EQ(a, 0.25f);
  ASSERT_TRUE(seq.IsActive());

  seq.Append(Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1, 1));  // from 2 s
  Step(1);  // 2.25 s
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_FLOAT_EQ(b, 0.25f);
  EXPECT_TRUE(seq.IsActive());
  EXPECT_EQ(done, 0);
  Step(1);  // 3.25 s
  EXPECT_FLOAT_EQ(b, 1);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(done, 1);
}

// A move tied by SetLink to another object stops once that object is gone, though its own
// target stays; unlinking by linking to a live object again keeps it going.
TEST_F(TweenTest, AMoveTiedToAnotherObjectEndsWithThatObject) {
  rt::Transform& mover = Make("mover");
  rt::GameObject& holder = runtime.GetScene().CreateObject("holder");
  rt::GameObject& other = runtime.GetScene().CreateObject("other");
  Tween linked = Tweens::LocalMoveY(mover, 4, 1).SetLink(holder);
  rt::Transform& second = Make("second");
  Tween relinked = Tweens::LocalMoveY(second, 4, 1).SetLink(holder).SetLink(other);
  Step(0.25f);
  EXPECT_FLOAT_EQ(mover.LocalPosition().y, 1);
  rt::Destroy(holder);
  Step(0.25f);  // removed at this frame's destruction step
  const float at = mover.LocalPosition().y;
  Step(0.25f);
  EXPECT_EQ(mover.LocalPosition().y, at);
  EXPECT_FALSE(linked.IsActive());
  EXPECT_TRUE(relinked.IsActive());
  EXPECT_FLOAT_EQ(second.LocalPosition().y, 3);
}

// ClearTween's kill from inside the sequence: the nested tween that has ended is done, the
// one inserted past the end and playing without end jumps to its end, the sequence ends once.
TEST_F(TweenTest, ASequenceKilledFromANestedCallbackEndsOnce) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    float a = 0, b = 0;
    int done = 0;
    rt::Sequence seq = Tweens::Sequence();
    Tween first = Tweens::To([&] { return a; }, [&](float x) { a = x; }, 1, 0.5f).OnComplete([&] {
      ++done;
      seq.Kill(complete);
    });
    Tween endless = Tweens::To([&] { return b; }, [&](float x) { b = x; }, 4, 1).SetLoops(-1, LoopType::Yoyo);
    endless.OnComplete([&] { ++done; });
    seq.Append(first).Insert(3, endless).OnComplete([&] { ++done; });
    Step(0.25f);
    Step(0.25f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, complete ? 4.0f : 0.0f);
    EXPECT_EQ(done, complete ? 3 : 1);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(endless.IsActive());
    Step(3.0f);
    EXPECT_EQ(done, complete ? 3 : 1);
  }
}

// The gold shower's case, many at once: a callback that starts more tweens than the pool has
// room for, each killing the next one's target when it ends.
TEST_F(TweenTest, ACallbackStartingManyTweensGrowsThePoolSafely) {
  std::vector<rt::Transform*> images;
  for (int i = 0; i < 600; ++i) images.push_back(&Make("image"));
  for (int i = 0; i < 300; ++i) Tweens::LocalMoveY(*images[i], 1, 0.1f);
  int done = 0;
  Tweens::LocalMoveY(Make("t"), 1, 0.1f).OnComplete([&] {
    for (int i = 0; i < 600; ++i) {
      Tweens::Move(*images[i], {0, 2, 0}, 0.1f).OnComplete([&, i] {
        ++done;
        Tweens::KillTarget(images[(i + 1) % 600], true);
      });
    }
  });
  Step(0.2f);
  EXPECT_GT(runtime.GetTweens().PoolSize(), 600u);
  EXPECT_EQ(Active(), 600u);
  Step(0.2f);
  EXPECT_EQ(done, 600);  // each once, whether it ended at the step or by its neighbour's kill
  EXPECT_EQ(Active(), 0u);
  for (rt::Transform* image : images) EXPECT_EQ(image->Position().y, 2);
}

TEST_F(TweenTest, KillAndPauseByTarget) {
  rt::Transform& a = Make("a");
  rt::Transform& b = Make("b");
  int done = 0;
  float v = 0;
  Tweens::LocalMoveY(a, 4, 1).OnComplete([&] { ++done; });
  Tweens::To([&] { return v; }, [&](float x) { v = x; }, 4, 1).SetTarget(&a);  // found by its key
  Tween other = Tweens::LocalMoveY(b, 4, 2).OnComplete([&] { ++done; });
  Step(0.25f);
  EXPECT_EQ(Tweens::PauseTarget(&a), 2);
  Step(0.25f);
  EXPECT_EQ(a.LocalPosition().y, 1);  // paused: stays
  EXPECT_EQ(v, 1);
  EXPECT_NEAR(b.LocalPosition().y, 1, 1e-5f);
  EXPECT_EQ(Tweens::PlayTarget(&a), 2);
  Step(0.25f);
  EXPECT_NEAR(a.LocalPosition().y, 2, 1e-5f);
  EXPECT_EQ(Tweens::KillTarget(&a), 2);  // values stay, no callback
  Step(0.25f);
  EXPECT_NEAR(a.LocalPosition().y, 2, 1e-5f);
  EXPECT_NEAR(v, 2, 1e-5f);
  EXPECT_TRUE(other.IsActive());
  EXPECT_EQ(Tweens::KillTarget(&b, true), 1);
  EXPECT_EQ(b.LocalPosition().y, 4);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Tweens::KillTarget(&b), 0);
  EXPECT_EQ(Active(), 0u);
}

// With the other angles not 0 the start reads back with float noise (90.0002): a half turn
// must still go the way the numbers go, through 0, never round through 180.
TEST_F(TweenTest, AHalfTurnFromANoisyReadBackStillGoesTheWayTheNumbersGo) {
  int wrongWay = 0;
  for (float x = -80; x <= 80; x += 10) {
    for (float y = 0; y < 360; y += 15) {
      rt::Transform& t = Make("t");
      t.SetLocalEulerAngles({x, y, 90});
      Tweens::LocalRotate(t, {x, y, -90}, 1, rt::RotateMode::Fast);
      Step(0.5f);
      if (!SameAngle(t.LocalEulerAngles().z, 0)) ++wrongWay;
      Step(0.5f);
    }
  }
  EXPECT_EQ(wrongWay, 0);
}

TEST_F(TweenTest, RotationTakesTheShortestWayForEachAngle) {
  struct Case {
    float from, to, halfway;
  } cases[] = {
      {90, -90, 0},    // exactly -180: the way the numbers go, through 0
      {270, 90, 180},  // exactly -180 from the read-back 270
      {0, 180, 90},    // exactly +180
      {0, -180, 270},
      {350, 10, 0},  // +20, not -340
      {10, 350, 0},  // -20
      {30, 400, 35},  // a whole turn more is no turn
      {0, 720, 0},
  };
  for (const Case& c : cases) {
    for (int axis : {1, 2}) {  // yaw and roll read back whole
      SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " on axis " + std::to_string(axis));
      rt::Transform& t = Make("t");
      Vector3 start(0.0f), end(0.0f);
      start[axis] = c.from;
      end[axis] = c.to;
      t.SetLocalEulerAngles(start);
      Tween tw = Tweens::LocalRotate(t, end, 1, rt::RotateMode::Fast);
      Step(0.5f);
      EXPECT_TRUE(SameAngle(t.LocalEulerAngles()[axis], c.halfway)) << t.LocalEulerAngles()[axis];
      Step(0.5f);
      EXPECT_TRUE(SameAngle(t.LocalEulerAngles()[axis], c.to)) << t.LocalEulerAngles()[axis];
      EXPECT_FALSE(tw.IsActive());
    }
  }
}

// Every frame of a turn is the rotation its angles give at that progress (to a float's
// precision; the end exactly), whichever angle turns, with the others 0 or not, under an easing
// that overshoots both ends. With the others 0 the rotation's other components are zeros, and
// each has the sign its mix of the two fixed rotations gives it, which later products carry.
TEST_F(TweenTest, ATurnWritesTheRotationItsAnglesGiveAtEachFrame) {
  struct Case {
    Vector3 from, to;
    Ease ease;
  } cases[] = {
      {{20, 30, 40}, {-70, 30, 40}, Ease::Linear},      // pitch
      {{20, 30, 40}, {20, 210, 40}, Ease::OutQuad},     // a half turn of yaw
      {{0, 350, 0}, {0, 10, 0}, Ease::InOutCubic},      // yaw through 0
      {{10, 0, 90}, {10, 0, -90}, Ease::InOutBack},     // roll, overshooting both ends
      {{-30, 120, 5}, {-30, 120, 185}, Ease::OutElastic},
      {{0, 0, 0}, {0, 0, -90}, Ease::Linear},       // the other angles 0: roll,
      {{0, 0, 300}, {0, 0, 100}, Ease::InOutBack},  // backwards across 0,
      {{0, 0, 0}, {0, 170, 0}, Ease::OutQuad},      // yaw,
      {{0, 200, 0}, {0, 30, 0}, Ease::InOutCubic},
      {{-40, 0, 0}, {80, 0, 0}, Ease::OutElastic},  // pitch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.x << "," << c.from.y << "," << c.from.z);
    rt::Transform& t = Make("t");
    t.SetLocalEulerAngles(c.from);
    const Vector3 start = t.LocalEulerAngles();
    const Vector3 turn(rt::Math::DeltaAngle(start.x, c.to.x), rt::Math::DeltaAngle(start.y, c.to.y),
                       rt::Math::DeltaAngle(start.z, c.to.z));
    Tween tw = Tweens::LocalRotate(t, c.to, 1).SetEase(c.ease);
    rt::Transform& expected = Make("expected");
    for (int frame = 1; frame <= 32; ++frame) {  // a binary step: the clock is exact
      Step(1.0f / 32);
      expected.SetLocalEulerAngles(start + turn * rt::Easing::Evaluate(c.ease, static_cast<float>(frame) / 32));
      const rt::Quaternion got = t.LocalRotation(), want = expected.LocalRotation();
      EXPECT_NEAR(std::abs(glm::dot(got, want)), 1, 1e-6f) << "frame " << frame;
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-6f) << "frame " << frame;
      int turning = -1;
      for (int a = 0; a < 3; ++a)
        if (start[a] != 0 || turn[a] != 0) turning = turning < 0 ? a : 3;
      if (turning < 0 || turning == 3) continue;
      Vector3 shifted = start;
      shifted[turning] += 180;
      const float half = turn[turning] * (3.14159265f / 360) *
                         rt::Easing::Evaluate(c.ease, static_cast<float>(frame) / 32);
      const rt::Quaternion mix =
          rt::Math::Euler(start) * std::cos(half) + rt::Math::Euler(shifted) * std::sin(half);
      for (int i = 0; i < 4; ++i)
        if (mix[i] == 0) {
          EXPECT_EQ(got[i], 0) << "frame " << frame << " component " << i;
          EXPECT_EQ(std::signbit(got[i]), std::signbit(mix[i])) << "frame " << frame << " component " << i;
        }
    }
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(t.LocalRotation(), expected.LocalRotation());
  }
}

// Turns are written a few at a time: a later tween of the same step must still see them, and
// of two turns of one target the later one wins, as when each is written at once.
TEST_F(TweenTest, TurnsAreInPlaceBeforeTheNextTweenOfTheStepRuns) {
  rt::Transform& a = Make("a");
  rt::Transform& b = Make("b");
  std::vector<float> seen;  // a's roll as the To tween's setter finds it, each frame
  Tweens::LocalRotate(a, {0, 0, 60}, 1);
  Tweens::LocalRotate(b, {0, 0, 90}, 1);
  Tweens::To([] { return 0.0f; }, [&](float) { seen.push_back(a.LocalEulerAngles().z); }, 1, 1);
  // b's later turn reads its start after the first one's first write (22.5), and its value
  // is the one b keeps.
  Tweens::LocalRotate(b, {0, 0, -30}, 1);
  for (int frame = 1; frame <= 3; ++frame) {
    Step(0.25f);
    const float e = 0.25f * static_cast<float>(frame);
    ASSERT_EQ(seen.size(), static_cast<size_t>(frame));
    EXPECT_TRUE(SameAngle(seen.back(), 60 * e)) << "frame " << frame << ": " << seen.back();
    EXPECT_TRUE(SameAngle(b.LocalEulerAngles().z, 22.5f - 52.5f * e)) << "frame " << frame << ": " << b.LocalEulerAngles().z;
  }
}

// Positions of a shake sampled at small equal steps, the start first.
std::vector<Vector3> ShakePath(rt::Runtime& runtime, float duration, float strength, int vibrato, float randomness,
                               int framesPerLeg) {
  rt::Transform& t = runtime.GetScene().CreateObject("shaken").GetTransform();
  t.SetLocalPosition({1, 2, 3});
  Tween tw = Tweens::ShakePosition(t, duration, strength, vibrato, randomness).SetEase(Ease::Linear);
  int legs = std::max(2, static_cast<int>(std::lround(vibrato * duration))) + 1;
  float dt = duration / static_cast<float>(legs * framesPerLeg);
  std::vector<Vector3> path{t.LocalPosition()};
  while (tw.IsActive()) {
    runtime.Step(dt);
    path.push_back(t.LocalPosition());
  }
  return path;
}

int DirectionChanges(const std::vector<Vector3>& path) {
  int changes = 0;
  Vector3 last(0.0f);
  for (size_t i = 1; i < path.size(); ++i) {
    Vector3 d = path[i] - path[i - 1];
    if (glm::length(d) < 1e-4f) continue;  // a last sliver of a frame carries rounding only
    d = glm::normalize(d);
    if (glm::length(last) > 0 && glm::dot(d, last) < std::cos(2.0f * rt::Math::kDeg2Rad)) ++changes;
    last = d;
  }
  return changes;
}

TEST_F(TweenTest, ShakeEndsWhereItStartedAndChangesDirectionAsOftenAsAsked) {
  struct Case {
    float duration, strength;
    int vibrato;
    float randomness;
    int changes;
  } cases[] = {
      {0.36f, 0.18f, 25, 90, 9},  // the death shake
      {1.0f, 1.0f, 9, 30, 9},
      {1.0f, 1.0f, 1, 90, 2},  // never fewer than two
      {0.5f, 2.0f, 10, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vibrato);
    std::vector<Vector3> path = ShakePath(runtime, c.duration, c.strength, c.vibrato, c.randomness, 10);
    EXPECT_EQ(path.back(), Vector3(1, 2, 3));
    EXPECT_EQ(DirectionChanges(path), c.changes);
    float largest = 0;
    for (const Vector3& p : path) largest = std::max(largest, glm::length(p - Vector3(1, 2, 3)));
    EXPECT_LE(largest, c.strength * 1.0001f);
    EXPECT_GT(largest, c.strength * 0.9f);
    if (c.randomness == 0) {  // no spread: every swing on one line
      Vector3 axis = glm::normalize(path[1] - path[0]);
      for (size_t i = 1; i < path.size(); ++i) {
        if (glm::length(path[i] - path[0]) > 1e-4f) {
          EXPECT_NEAR(std::abs(glm::dot(glm::normalize(path[i] - path[0]), axis)), 1, 1e-3f);
        }
      }
    }
  }
}

TEST(TweenShake, RepeatsWithTheRuntimesSeed) {
  auto path = [](uint64_t seed) {
    rt::Runtime runtime(rt::RuntimeOptions{.randomSeed = seed});
    return ShakePath(runtime, 0.36f, 0.18f, 25, 90, 3);
  };
  EXPECT_EQ(path(7), path(7));
  EXPECT_NE(path(7), path(8));
}

// A looped shake plays its first loop again (backwards for yoyo), and a shake that reuses an
// earlier one's record plays its own swings, as it would on a fresh pool.
TEST(TweenShake, LoopsReplayTheSameSwingsAndAReusedRecordKeepsNone) {
  auto frames = [](rt::Runtime& runtime, rt::Transform& t, int count) {
    std::vector<Vector3> out;
    for (int i = 0; i < count; ++i) {
      runtime.Step(1.0f / 64);  // a binary step: every loop meets the same times
      out.push_back(t.LocalPosition());
    }
    return out;
  };
  for (LoopType type : {LoopType::Restart, LoopType::Yoyo}) {
    rt::Runtime runtime;
    rt::Transform& t = runtime.GetScene().CreateObject("shaken").GetTransform();
    Tweens::ShakePosition(t, 1, 0.5f, 20, 90).SetEase(Ease::Linear).SetLoops(3, type);
    std::vector<Vector3> first = frames(runtime, t, 64), second = frames(runtime, t, 64);
    if (type == LoopType::Yoyo) {
      // Backwards, frame k of the second loop sits where frame 62 - k of the first did.
      std::vector<Vector3> back(first.rbegin() + 1, first.rend());
      back.push_back(Vector3(0.0f));
      first = back;
    }
    for (size_t i = 0; i + 1 < first.size(); ++i) EXPECT_EQ(second[i], first[i]) << "frame " << i;
  }

  auto second = [](bool reuse) {
    rt::Runtime runtime(rt::RuntimeOptions{.randomSeed = 3});
    rt::Transform& t = runtime.GetScene().CreateObject("shaken").GetTransform();
    Tween a = Tweens::ShakePosition(t, 1, 2.0f, 40, 90);  // more turning points than the next
    if (reuse) {
      for (int i = 0; i < 30; ++i) runtime.Step(0.02f);  // a's points are made
    }
    a.Kill(true);  // back on the start, its record free
    runtime.Step(0.02f);
    Tweens::ShakePosition(t, 0.5f, 0.2f, 10, 45).SetEase(Ease::Linear);
    std::vector<Vector3> path;
    for (int i = 0; i < 30; ++i) {
      runtime.Step(0.02f);
      path.push_back(t.LocalPosition());
    }
    return path;
  };
  EXPECT_EQ(second(true), second(false));
}

TEST_F(TweenTest, OfTwoTweensOnOneValueTheNewerWritesLast) {
  rt::Transform& t = Make("t");
  Tweens::LocalMoveY(t, 10, 1);
  Tweens::LocalMoveY(t, -10, 1);
  Step(0.5f);
  // The older writes 5; the newer then starts from 5 and writes halfway to -10.
  EXPECT_FLOAT_EQ(t.LocalPosition().y, -2.5f);
  Step(0.5f);
  EXPECT_EQ(t.LocalPosition().y, -10);
}

TEST_F(TweenTest, MoveWorksInWorldUnitsAndSnapRounds) {
  rt::Transform& parent = Make("canvas");
  parent.SetLocalPosition({100, 0, 0});
  parent.SetLocalScale({2, 2, 2});
  rt::Transform& image = Make("image", &parent);
  rt::Transform& snapped = Make("snapped");
  Tweens::Move(image, {110, 20, 0}, 1);
  Tweens::Move(snapped, {3, -3, 0}, 1, true);
  Tweens::LocalMoveY(Make("y"), 1, 1, true);
  Step(0.4f);
  EXPECT_NEAR(image.Position().x, 104, 1e-4f);
  EXPECT_EQ(snapped.Position(), Vector3(1, -1, 0));
  Step(0.6f);
  EXPECT_NEAR(image.Position().x, 110, 1e-4f);
  EXPECT_NEAR(image.Position().y, 20, 1e-4f);
  EXPECT_NEAR(image.LocalPosition().x, 5, 1e-4f);
}

TEST_F(TweenTest, SliderValueRunsFromItsPresentValue) {
  rt::Slider& slider = Make("bar").GetGameObject().AddComponent<rt::Slider>();
  Tween tw = Tweens::SliderValue(slider, 1, 1);
  slider.SetValue(0.2f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(slider.Value(), 0.6f);
  EXPECT_EQ(Tweens::KillTarget(&slider), 1);
  EXPECT_FALSE(tw.IsActive());
}

// A slider raises its value-changed event from the tween's write, so whatever the event runs
// may end the tween that is writing.
TEST_F(TweenTest, ASliderTweenEndedByItsOwnValueEventEndsThere) {
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    rt::Slider& slider = Make("bar").GetGameObject().AddComponent<rt::Slider>();
    int done = 0;
    Tween tw = Tweens::SliderValue(slider, 1, 0.5f).OnComplete([&] { ++done; });
    slider.OnValueChanged().AddListener([&] {
      if (slider.Value() == 1) Tweens::KillTarget(&slider, complete);
    });
    Step(0.25f);
    Step(0.25f);  // the last write reaches 1, and the event kills the tween
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(done, complete ? 1 : 0);  // never on a plain kill
    Step(0.25f);
    EXPECT_EQ(done, complete ? 1 : 0);
  }
}

TEST_F(TweenTest, RecordsAreReusedAndOldHandlesReadDead) {
  rt::Transform& t = Make("t");
  std::vector<Tween> first;
  for (int i = 0; i < 10; ++i) first.push_back(Tweens::LocalMoveY(t, 1, 0.1f));
  Step(0.25f);
  for (int i = 0; i < 10; ++i) Tweens::LocalMoveY(t, 1, 0.1f);
  EXPECT_EQ(runtime.GetTweens().PoolSize(), 10u);
  for (Tween& tw : first) {
    EXPECT_FALSE(tw.IsActive());
    tw.Pause();  // does nothing to the tween that took its record
  }
  EXPECT_EQ(Active(), 10u);
  Step(0.25f);
  EXPECT_EQ(Active(), 0u);

  // A handle kept from an earlier runtime names nothing in a later one.
  Tween kept = Tweens::LocalMoveY(t, 1, 1);
  rt::Runtime later;
  Tweens::LocalMoveY(later.GetScene().CreateObject("u").GetTransform(), 1, 1);
  EXPECT_FALSE(kept.IsActive());
}

}  // namespace
