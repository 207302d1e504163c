#pragma once
// The canvas and its widgets; clicks and value changes at the widget step.

#include "rt/Component.h"
#include "rt/ComponentType.h"
#include "rt/Runtime.h"

namespace rt {

/// A slider widget; value in 0..1.
class Slider : public Component {
  RT_COMPONENT(Slider)

 public:
  float Value() const { return m_value; }
  void SetValue(float v) { m_value = v < 0 ? 0 : (v > 1 ? 1 : v); }

 private:
  float m_value = 0;
};

class UiSystem : public FrameSystem {
 public:
  explicit UiSystem(Runtime& runtime);
  ~UiSystem() override;
  void Step() override;

 private:
  Runtime& m_runtime;
};

/// Adds this facility's component types to the registry.
void RegisterUiTypes(TypeRegistry& types);

}  // namespace rt
