/*
 * Holds the runtime for a haptics step without effect, and registers no types.
 */
#include "rt/Haptics.h"

namespace rt {

HapticsSystem::HapticsSystem(Runtime& runtime) : m_runtime(runtime) {}
HapticsSystem::~HapticsSystem() = default;
void HapticsSystem::Step() { (void)m_runtime; }

void RegisterHapticsTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
