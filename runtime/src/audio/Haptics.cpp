#include "rt/audio/Haptics.h"

#include "rt/core/Runtime.h"

namespace rt {

HapticsSystem::HapticsSystem(Runtime& runtime) : m_runtime(runtime) { SetBackend(nullptr); }

HapticsSystem::~HapticsSystem() {
  // A device left open by the game is closed with the runtime.
  if (m_initialised) m_backend->Release();
}

void HapticsSystem::Initialise() {
  // The game initialises from two places (start-up and its vibration component).
  if (m_initialised) return;
  m_initialised = true;
  m_backend->Initialise();
}

void HapticsSystem::Release() {
  if (!m_initialised) return;
  m_initialised = false;
  m_backend->Release();
}

void HapticsSystem::Play(HapticPattern pattern) {
  // Never dropped: releasing the vibration component must not silence the death impact.
  m_backend->Play(pattern);
}

void HapticsSystem::SetBackend(std::unique_ptr<HapticsBackend> backend) {
  if (!backend) backend = std::make_unique<RecordingHapticsBackend>(m_runtime);
  if (m_initialised) {
    m_backend->Release();
    backend->Initialise();
  }
  m_recorder = dynamic_cast<RecordingHapticsBackend*>(backend.get());
  m_backend = std::move(backend);
}

void Haptics::Initialise() { Runtime::Current().GetHaptics().Initialise(); }
void Haptics::Release() { Runtime::Current().GetHaptics().Release(); }
void Haptics::Play(HapticPattern pattern) { Runtime::Current().GetHaptics().Play(pattern); }

}  // namespace rt
