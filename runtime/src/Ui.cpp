/*
 * Adds Slider to the type registry; a step of the system changes nothing.
 */
#include "rt/Ui.h"

namespace rt {

UiSystem::UiSystem(Runtime& runtime) : m_runtime(runtime) {}
UiSystem::~UiSystem() = default;
void UiSystem::Step() { (void)m_runtime; }

void RegisterUiTypes(TypeRegistry& types) { types.Register<Slider>(); }

}  // namespace rt
