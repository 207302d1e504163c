#pragma once
// What makes a device vibrate: a backend plays short named patterns. The recording backend,
// the default, moves nothing: it keeps a log of every call with its game time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace rt {

class Runtime;

/// The short patterns a game can ask for.
enum class HapticPattern { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };

/// Every pattern, in declaration order.
inline constexpr std::array<HapticPattern, 7> kHapticPatterns = {
    HapticPattern::Selection, HapticPattern::Success,      HapticPattern::Warning,    HapticPattern::Failure,
    HapticPattern::LightImpact, HapticPattern::MediumImpact, HapticPattern::HeavyImpact};

/// "Selection", "Success", ..., "HeavyImpact".
std::string_view HapticPatternName(HapticPattern pattern);
/// The pattern of that name (exact spelling), or none.
std::optional<HapticPattern> HapticPatternFromName(std::string_view name);

class HapticsBackend {
 public:
  virtual ~HapticsBackend() = default;
  /// Opens what the device needs; called when haptics go from released to initialised.
  virtual void Initialise() = 0;
  /// Frees it again; called when haptics go from initialised to released.
  virtual void Release() = 0;
  /// Plays one pattern and returns at once, initialised or not (open on demand if needed).
  virtual void Play(HapticPattern pattern) = 0;
};

/// What a call to the haptics backend was.
enum class HapticsEventKind { Initialise, Release, Play };

/// One line of the recording backend's log.
struct HapticsEvent {
  double time = 0;     ///< game time
  uint64_t frame = 0;  ///< frame count
  HapticsEventKind kind = HapticsEventKind::Play;
  HapticPattern pattern = HapticPattern::Selection;  ///< for Play
  bool initialised = false;  ///< for Play: whether haptics were initialised at that moment
};

/// The null backend: a log of calls, stamped with the runtime's game time.
class RecordingHapticsBackend : public HapticsBackend {
 public:
  /// The log keeps at most this many events; older ones are dropped.
  static constexpr size_t kMaxEvents = 100000;

  /// Reads game time and frame from `runtime`, which must outlive it.
  explicit RecordingHapticsBackend(Runtime& runtime);

  void Initialise() override;
  void Release() override;
  void Play(HapticPattern pattern) override;

  /// Everything recorded, oldest first.
  const std::deque<HapticsEvent>& Events() const { return m_events; }
  /// The patterns played, in order.
  std::deque<HapticPattern> Played() const;
  /// Forgets the log.
  void ClearEvents() { m_events.clear(); }

 private:
  void Record(HapticsEventKind kind, HapticPattern pattern);

  Runtime& m_runtime;
  bool m_initialised = false;
  std::deque<HapticsEvent> m_events;
};

}  // namespace rt
