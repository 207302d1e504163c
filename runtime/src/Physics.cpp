/*
 * Holds the runtime for a physics step without effect, and registers no types.
 */
#include "rt/Physics.h"

namespace rt {

PhysicsWorld::PhysicsWorld(Runtime& runtime) : m_runtime(runtime) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step() { (void)m_runtime; }

void RegisterPhysicsTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
