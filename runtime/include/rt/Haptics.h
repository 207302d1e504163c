#pragma once
// Haptic patterns over a backend (a recording one by default).

#include "rt/ComponentType.h"
#include "rt/Runtime.h"

namespace rt {

class HapticsSystem : public FrameSystem {
 public:
  explicit HapticsSystem(Runtime& runtime);
  ~HapticsSystem() override;
  void Step() override;

 private:
  Runtime& m_runtime;
};

/// Adds this facility's component types to the registry.
void RegisterHapticsTypes(TypeRegistry& types);

}  // namespace rt
