/*
 * Turns a haptic pattern into one timed rumble on the first SDL haptic device that supports it or,
 * failing that, the first game controller that does. Initialise or the first Play opens the
 * device; while m_deferred is set, Initialise only notes the request and OpenPending carries it
 * out. Close hands back device and subsystems and resets the search state, so everything can be
 * opened again.
 */
#include "rt/window/SdlHaptics.h"

#include <SDL.h>

#include <algorithm>

#include "rt/core/Log.h"

namespace rt::window {

HapticPulse SdlHapticsBackend::PulseOf(HapticPattern pattern) {
  // Short, as a phone's taptic patterns are; the notices (success, warning, failure) last
  // longer than the impacts, the failure most.
  switch (pattern) {
    case HapticPattern::Selection: return {0.20f, 15};
    case HapticPattern::LightImpact: return {0.35f, 25};
    case HapticPattern::Success: return {0.45f, 60};
    case HapticPattern::MediumImpact: return {0.60f, 35};
    case HapticPattern::Warning: return {0.65f, 90};
    case HapticPattern::Failure: return {0.85f, 140};
    case HapticPattern::HeavyImpact: return {1.00f, 50};
  }
  return {0.20f, 15};
}

SdlHapticsBackend::~SdlHapticsBackend() { Close(); }

void SdlHapticsBackend::Initialise() {
  if (m_deferred) {
    m_pending = true;
    return;
  }
  // Looks again even after a miss: a device plugged in since is found now.
  if (!HasDevice()) OpenDevice();
}

void SdlHapticsBackend::OpenPending() {
  // Cleared before Initialise runs, which would otherwise just set m_pending again and return.
  m_deferred = false;
  if (!m_pending) return;
  m_pending = false;
  Initialise();
}

void SdlHapticsBackend::Release() {
  // Drops a request still waiting, so a later OpenPending does not reopen the device.
  m_pending = false;
  Close();
}

void SdlHapticsBackend::Play(HapticPattern pattern) {
  // m_tried keeps Play from searching again on each tap after a miss; Initialise does not check
  // it.
  if (!HasDevice() && !m_tried) OpenDevice();
  if (!HasDevice()) return;
  const HapticPulse pulse = PulseOf(pattern);
  // Failures to rumble are not worth a line per tap: the game goes on without.
  if (m_haptic) {
    SDL_HapticRumblePlay(m_haptic, pulse.strength, pulse.ms);
  } else {
    // Scales strength to SDL's 16-bit motor range: 0.60 gives 39321, 1.00 gives 65535.
    const auto motor = static_cast<Uint16>(std::clamp(pulse.strength, 0.0f, 1.0f) * 0xFFFF);
    SDL_GameControllerRumble(m_controller, motor, motor, pulse.ms);
  }
}

void SdlHapticsBackend::OpenDevice() {
  m_tried = true;
  // Only subsystems started here are recorded, so Close quits just those; one that failed is tried
  // again on the next search.
  for (const Uint32 flag : {SDL_INIT_HAPTIC, SDL_INIT_GAMECONTROLLER})
    if (!(m_subsystems & flag) && SDL_InitSubSystem(flag) == 0) m_subsystems |= flag;

  if (m_subsystems & SDL_INIT_HAPTIC) {
    for (int i = 0; i < SDL_NumHaptics() && !m_haptic; ++i) {
      SDL_Haptic* h = SDL_HapticOpen(i);
      if (!h) continue;
      if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
        m_haptic = h;
        const char* name = SDL_HapticName(i);
        m_name = name ? name : "haptic device";
      } else {
        SDL_HapticClose(h);
      }
    }
  }
  if (!m_haptic && (m_subsystems & SDL_INIT_GAMECONTROLLER)) {
    for (int i = 0; i < SDL_NumJoysticks() && !m_controller; ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerOpen(i);
      if (!c) continue;
      if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
        m_controller = c;
        const char* name = SDL_GameControllerName(c);
        m_name = name ? name : "game controller";
      } else {
        SDL_GameControllerClose(c);
      }
    }
  }
  if (!HasDevice()) {
    if (!m_toldNone) Log::Write("haptics: no haptic device, vibration off");
    m_toldNone = true;
    // Nothing to hold the subsystems for.
    Close();
    // Close has just reset m_tried; without this, Play would search on every call.
    m_tried = true;
  }
}

void SdlHapticsBackend::Close() {
  if (m_haptic) {
    SDL_HapticRumbleStop(m_haptic);
    SDL_HapticClose(m_haptic);
    m_haptic = nullptr;
  }
  if (m_controller) {
    SDL_GameControllerRumble(m_controller, 0, 0, 0);
    SDL_GameControllerClose(m_controller);
    m_controller = nullptr;
  }
  m_name.clear();
  // Runs after the handles are closed, since they belong to these subsystems.
  for (const Uint32 flag : {SDL_INIT_GAMECONTROLLER, SDL_INIT_HAPTIC})
    if (m_subsystems & flag) SDL_QuitSubSystem(flag);
  m_subsystems = 0;
  m_tried = false;
}

}  // namespace rt::window
