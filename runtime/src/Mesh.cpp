/*
 * Registers no mesh types: the registry is left as it was.
 */
#include "rt/Mesh.h"

namespace rt {

void RegisterMeshTypes(TypeRegistry& types) { (void)types; }

}  // namespace rt
