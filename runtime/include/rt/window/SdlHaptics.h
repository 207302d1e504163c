#pragma once
// Vibration through SDL: the first haptic device that can rumble, else the first game
// controller with rumble. Each pattern is one short pulse. Where neither exists it does
// nothing, and says so once.

#include <SDL_gamecontroller.h>
#include <SDL_haptic.h>

#include <cstdint>
#include <string>

#include "rt/audio/HapticsBackend.h"

namespace rt::window {

/// One rumble: strength in (0, 1], length in milliseconds.
struct HapticPulse {
  float strength = 0;
  uint32_t ms = 0;
};

class SdlHapticsBackend : public HapticsBackend {
 public:
  SdlHapticsBackend() = default;
  /// Closes the device if still open.
  ~SdlHapticsBackend() override;
  SdlHapticsBackend(const SdlHapticsBackend&) = delete;
  SdlHapticsBackend& operator=(const SdlHapticsBackend&) = delete;

  /// Opens SDL's haptic and controller subsystems and the first device that rumbles; while
  /// deferred, only notes that it was asked for.
  void Initialise() override;
  /// Closes the device and the subsystems.
  void Release() override;
  /// Starts the pattern's pulse and returns; opens a device first when none was tried yet.
  void Play(HapticPattern pattern) override;

  /// The pulse each pattern plays: Selection the lightest and shortest, HeavyImpact the strongest.
  static HapticPulse PulseOf(HapticPattern pattern);
  /// A device is open and rumbles.
  bool HasDevice() const { return m_haptic != nullptr || m_controller != nullptr; }
  /// Its name ("" without one).
  const std::string& DeviceName() const { return m_name; }
  /// Deferred: Initialise waits for OpenPending (the window calls it once its first frame is
  /// shown, so the device search is not in the start-up). Play still opens one at once.
  void SetDeferred(bool deferred) { m_deferred = deferred; }
  /// Ends the deferral and does the Initialise asked for meanwhile, if any.
  void OpenPending();

 private:
  void OpenDevice();
  void Close();

  SDL_Haptic* m_haptic = nullptr;
  SDL_GameController* m_controller = nullptr;
  std::string m_name;
  uint32_t m_subsystems = 0;  ///< SDL_INIT_* flags this holds
  bool m_tried = false;       ///< a device was looked for since the last release
  bool m_toldNone = false;    ///< the "no device" line was written
  bool m_deferred = false;
  bool m_pending = false;     ///< Initialise was called while deferred
};

}  // namespace rt::window
