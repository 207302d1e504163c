#pragma once
// A count of layer changes that could matter to the physics world, which files solid
// colliders by layer: GameObject::SetLayer counts a change of an object that has components
// (a fresh object from a template gets its layer before any), in every runtime.

#include <cstdint>

namespace rt {

/// Moves on whenever an object with components takes a different layer.
uint64_t LayerChanges();

}  // namespace rt
