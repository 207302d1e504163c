// Haptics: the facade, the initialised state and the recording backend.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "rt/audio/Haptics.h"
#include "rt/core/Runtime.h"

namespace {

using namespace rt;

// The static Haptics calls name no runtime and reach this one because it is the current one while
// the test runs.
class HapticsTest : public ::testing::Test {
 public:
  RecordingHapticsBackend& Rec() { return *runtime.GetHaptics().Recorder(); }
  // Flattens the events to words. A pattern played while haptics are not initialised is marked
  // "(released)", so one list shows both the order and the state.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const HapticsEvent& e : Rec().Events()) {
      switch (e.kind) {
        case HapticsEventKind::Initialise: out.push_back("initialise"); break;
        case HapticsEventKind::Release: out.push_back("release"); break;
        case HapticsEventKind::Play:
          out.push_back(std::string(HapticPatternName(e.pattern)) + (e.initialised ? "" : " (released)"));
          break;
      }
    }
    return out;
  }
  Runtime runtime;
};

TEST_F(HapticsTest, PatternsAreRecordedInOrderWithTheirTime) {
  Haptics::Initialise();
  for (HapticPattern p : kHapticPatterns) {
    // Each pattern gets a frame of its own, so the seventh and last falls on frame 7 at 7 × 0.25 =
    // 1.75 s.
    runtime.Step(0.25f);
    Haptics::Play(p);
  }
  const std::deque<HapticPattern> played = Rec().Played();
  EXPECT_EQ(std::vector<HapticPattern>(played.begin(), played.end()),
            std::vector<HapticPattern>(kHapticPatterns.begin(), kHapticPatterns.end()));
  const HapticsEvent& last = Rec().Events().back();
  EXPECT_EQ(last.frame, 7u);
  EXPECT_DOUBLE_EQ(last.time, 1.75);
  EXPECT_TRUE(last.initialised);
}

TEST_F(HapticsTest, PatternNamesRoundTrip) {
  const std::vector<std::string> names = {"Selection",   "Success",      "Warning",    "Failure",
                                          "LightImpact", "MediumImpact", "HeavyImpact"};
  // Pairs names and patterns by index, so the list above must keep the order of kHapticPatterns.
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(HapticPatternName(kHapticPatterns[i]), names[i]);
    EXPECT_EQ(HapticPatternFromName(names[i]), kHapticPatterns[i]);
  }
  // Names match by exact case, and an unknown or empty one gives no value rather than a default
  // pattern.
  EXPECT_EQ(HapticPatternFromName("heavyimpact"), std::nullopt);
  EXPECT_EQ(HapticPatternFromName(""), std::nullopt);
}

TEST_F(HapticsTest, InitialiseAndReleaseAreIdempotentAndPlayNeverDrops) {
  // The game initialises at start-up and from its vibration component, and that component
  // releases when destroyed; a death afterwards must still vibrate.
  Haptics::Play(HapticPattern::Selection);
  Haptics::Initialise();
  // The repeated call leaves no second event, and the same goes for the repeated release below.
  Haptics::Initialise();
  EXPECT_TRUE(runtime.GetHaptics().IsInitialised());
  Haptics::Play(HapticPattern::LightImpact);
  Haptics::Release();
  Haptics::Release();
  EXPECT_FALSE(runtime.GetHaptics().IsInitialised());
  Haptics::Play(HapticPattern::HeavyImpact);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Selection (released)", "initialise", "LightImpact", "release",
                                               "HeavyImpact (released)"}));
}

class ListBackend : public HapticsBackend {
 public:
  // Keeps a reference to the caller's list, so the calls can still be read after the runtime has
  // destroyed the backend.
  explicit ListBackend(std::vector<std::string>& c) : calls(c) {}
  void Initialise() override { calls.push_back("initialise"); }
  void Release() override { calls.push_back("release"); }
  void Play(HapticPattern p) override { calls.push_back(std::string(HapticPatternName(p))); }
  std::vector<std::string>& calls;
};

TEST(HapticsBackendTest, APluggedBackendTakesOverTheStateAndIsReleasedAtShutdown) {
  std::vector<std::string> calls;
  {
    // The inner scope ends the runtime before the list is checked, so the release made at shutdown
    // is in it.
    Runtime runtime;
    Haptics::Initialise();
    // Haptics were initialised on the previous backend, so the "initialise" in the list comes from
    // this swap, which brings the new backend to the present state.
    runtime.GetHaptics().SetBackend(std::make_unique<ListBackend>(calls));
    EXPECT_EQ(runtime.GetHaptics().Recorder(), nullptr);
    Haptics::Play(HapticPattern::Success);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"initialise", "Success", "release"}));
}

}  // namespace
