// The SDL haptics backend: safe and quiet where nothing rumbles, and a pulse table that
// goes from the lightest tap to the heaviest impact.

#include <gtest/gtest.h>

#include <algorithm>

#include "rt/core/Log.h"
#include "rt/window/SdlHaptics.h"

namespace {

using rt::HapticPattern;
using rt::window::SdlHapticsBackend;

// The inner block destroys the backend before the log is checked, so a line logged by its
// destructor counts too.
TEST(SdlHaptics, WithoutADeviceEveryCallIsSafeAndSaysSoAtMostOnce) {
  rt::LogCapture log;
  {
    SdlHapticsBackend haptics;
    // Before Initialise (opened on demand), between, after Release, and released twice.
    for (HapticPattern p : rt::kHapticPatterns) haptics.Play(p);
    haptics.Initialise();
    haptics.Initialise();
    for (HapticPattern p : rt::kHapticPatterns) haptics.Play(p);
    haptics.Release();
    haptics.Play(HapticPattern::HeavyImpact);
    haptics.Release();
    // Asked after all the calls, so they run on every machine. The skip leaves the test here, and
    // the log checks below hold only where no device was found.
    if (haptics.HasDevice()) GTEST_SKIP() << "this machine has a rumble device: " << haptics.DeviceName();
  }
  EXPECT_LE(log.Lines().size(), 1u);
  EXPECT_EQ(log.ErrorCount(), 0);
  if (!log.Lines().empty()) {
    EXPECT_TRUE(log.Contains("no haptic device"));
  }
}

// Selection must be the strict minimum in both strength and length, while HeavyImpact is the
// strict maximum in strength alone: another pattern may last longer.
TEST(SdlHaptics, PulsesGoFromTheLightestTapToTheHeaviestImpact) {
  const auto pulse = [](HapticPattern p) { return SdlHapticsBackend::PulseOf(p); };
  for (HapticPattern p : rt::kHapticPatterns) {
    SCOPED_TRACE(std::string(rt::HapticPatternName(p)));
    EXPECT_GT(pulse(p).strength, 0.0f);
    EXPECT_LE(pulse(p).strength, 1.0f);
    EXPECT_GT(pulse(p).ms, 0u);
    EXPECT_LE(pulse(p).ms, 200u) << "a pattern is a short pulse";
    // Left out of its own comparison, as no value is greater than itself.
    if (p != HapticPattern::Selection) {
      EXPECT_GT(pulse(p).strength, pulse(HapticPattern::Selection).strength);
      EXPECT_GT(pulse(p).ms, pulse(HapticPattern::Selection).ms);
    }
    if (p != HapticPattern::HeavyImpact) {
      EXPECT_LT(pulse(p).strength, pulse(HapticPattern::HeavyImpact).strength);
    }
  }
  // The loop only fixes the two ends; these lines set the order of the patterns between them.
  EXPECT_LT(pulse(HapticPattern::LightImpact).strength, pulse(HapticPattern::MediumImpact).strength);
  EXPECT_LT(pulse(HapticPattern::MediumImpact).strength, pulse(HapticPattern::HeavyImpact).strength);
  EXPECT_LT(pulse(HapticPattern::Success).strength, pulse(HapticPattern::Failure).strength);
}

}  // namespace
