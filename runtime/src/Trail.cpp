/*
 * Leaves the type registry unchanged; the cast marks the parameter as used.
 */
#include "rt/Trail.h"

namespace rt {

void RegisterTrailTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
