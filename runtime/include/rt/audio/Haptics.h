#pragma once
// Haptic patterns over a backend (a recording one by default). The game calls the static
// Haptics facade, which reaches the current runtime's HapticsSystem.

#include <memory>

#include "rt/audio/HapticsBackend.h"

namespace rt {

class Runtime;

/// The runtime's haptics: initialised or not, and the backend patterns play on.
class HapticsSystem {
 public:
  /// Starts released, with a RecordingHapticsBackend.
  explicit HapticsSystem(Runtime& runtime);
  ~HapticsSystem();

  /// Prepares the device; again while initialised does nothing.
  void Initialise();
  /// Frees the device; while released does nothing.
  void Release();
  /// Plays one pattern and returns at once; it plays whether initialised or not.
  void Play(HapticPattern pattern);
  /// Between Initialise and Release.
  bool IsInitialised() const { return m_initialised; }

  /// Replaces the backend (null: a new recording one); an initialised state carries over.
  void SetBackend(std::unique_ptr<HapticsBackend> backend);
  /// The backend in use.
  HapticsBackend& Backend() { return *m_backend; }
  /// The backend when it is a recording one, else null.
  RecordingHapticsBackend* Recorder() { return m_recorder; }

 private:
  Runtime& m_runtime;
  std::unique_ptr<HapticsBackend> m_backend;
  RecordingHapticsBackend* m_recorder = nullptr;
  bool m_initialised = false;
};

/// The game's calls, on the current runtime's HapticsSystem.
class Haptics {
 public:
  /// Prepares haptics (the game calls it at start-up and from its vibration component).
  static void Initialise();
  /// Frees them (the vibration component, when destroyed).
  static void Release();
  /// Plays one short pattern and returns at once.
  static void Play(HapticPattern pattern);
};

}  // namespace rt
