/*
 * Holds the runtime for an animation step that changes nothing, and registers no types.
 */
#include "rt/Animation.h"

namespace rt {

AnimationSystem::AnimationSystem(Runtime& runtime) : m_runtime(runtime) {}
AnimationSystem::~AnimationSystem() = default;
void AnimationSystem::Step() { (void)m_runtime; }

void RegisterAnimationTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
