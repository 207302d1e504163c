#pragma once
// Collision world: box colliders, ray casts, trigger enters (physics step).

#include "rt/ComponentType.h"
#include "rt/Runtime.h"

namespace rt {

class PhysicsWorld : public FrameSystem {
 public:
  explicit PhysicsWorld(Runtime& runtime);
  ~PhysicsWorld() override;
  void Step() override;

 private:
  Runtime& m_runtime;
};

/// Adds this facility's component types to the registry.
void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace rt
