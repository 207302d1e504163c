#pragma once

#include "rt/Component.h"
#include "rt/ComponentType.h"

namespace rt {

/// Adds this facility's component types to the registry.
void RegisterTrailTypes(TypeRegistry& types);

}  // namespace rt
