#pragma once
// Keyframed clips sampled onto transforms at the animation step.

#include "rt/ComponentType.h"
#include "rt/Runtime.h"

namespace rt {

class AnimationSystem : public FrameSystem {
 public:
  explicit AnimationSystem(Runtime& runtime);
  ~AnimationSystem() override;
  void Step() override;

 private:
  Runtime& m_runtime;
};

/// Adds this facility's component types to the registry.
void RegisterAnimationTypes(TypeRegistry& types);

}  // namespace rt
