/*
 * Keeps a reference to the runtime; stepping and registering types change nothing.
 */
#include "rt/Tween.h"

namespace rt {

TweenSystem::TweenSystem(Runtime& runtime) : m_runtime(runtime) {}
TweenSystem::~TweenSystem() = default;
void TweenSystem::Step() { (void)m_runtime; }

void RegisterTweenTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
