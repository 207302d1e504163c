/*
 * Translates haptic patterns to and from names, and records haptic calls in a log of limited
 * length in place of driving a device. Each event carries the time, the frame and whether the
 * backend was initialised.
 */
#include "rt/audio/HapticsBackend.h"

#include "rt/core/Runtime.h"

namespace rt {

namespace {
// Indexed by the value of the pattern, so the order must match the enum.
constexpr std::array<std::string_view, kHapticPatterns.size()> kNames = {
    "Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact", "HeavyImpact"};
}  // namespace

std::string_view HapticPatternName(HapticPattern pattern) {
  const auto i = static_cast<size_t>(pattern);
  return i < kNames.size() ? kNames[i] : std::string_view("?");
}

std::optional<HapticPattern> HapticPatternFromName(std::string_view name) {
  for (HapticPattern p : kHapticPatterns)
    if (HapticPatternName(p) == name) return p;
  return std::nullopt;
}

RecordingHapticsBackend::RecordingHapticsBackend(Runtime& runtime) : m_runtime(runtime) {}

void RecordingHapticsBackend::Record(HapticsEventKind kind, HapticPattern pattern) {
  if (m_events.size() >= kMaxEvents) m_events.pop_front();
  m_events.push_back({m_runtime.Now(), m_runtime.FrameCount(), kind, pattern, m_initialised});
}

void RecordingHapticsBackend::Initialise() {
  // Set before recording, so an Initialise event shows true and a Release event false. Selection
  // merely fills the pattern field there; Played() picks events by kind and skips it.
  m_initialised = true;
  Record(HapticsEventKind::Initialise, HapticPattern::Selection);
}

void RecordingHapticsBackend::Release() {
  m_initialised = false;
  Record(HapticsEventKind::Release, HapticPattern::Selection);
}

void RecordingHapticsBackend::Play(HapticPattern pattern) { Record(HapticsEventKind::Play, pattern); }

std::deque<HapticPattern> RecordingHapticsBackend::Played() const {
  std::deque<HapticPattern> out;
  for (const HapticsEvent& e : m_events)
    if (e.kind == HapticsEventKind::Play) out.push_back(e.pattern);
  return out;
}

}  // namespace rt
