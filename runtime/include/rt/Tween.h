#pragma once
// Tweens of values, poses and widgets, advanced at the tween step.

#include "rt/ComponentType.h"
#include "rt/Runtime.h"

namespace rt {

class TweenSystem : public FrameSystem {
 public:
  explicit TweenSystem(Runtime& runtime);
  ~TweenSystem() override;
  void Step() override;

 private:
  Runtime& m_runtime;
};

/// Adds this facility's component types to the registry.
void RegisterTweenTypes(TypeRegistry& types);

}  // namespace rt
