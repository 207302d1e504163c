/*
 * Holds the runtime for an audio step without effect; registers no types.
 */
#include "rt/Audio.h"

namespace rt {

AudioSystem::AudioSystem(Runtime& runtime) : m_runtime(runtime) {}
AudioSystem::~AudioSystem() = default;
void AudioSystem::Step() { (void)m_runtime; }

void RegisterAudioTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
