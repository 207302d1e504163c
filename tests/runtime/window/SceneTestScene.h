#pragma once
// Small scenes built in code for the 3D view's tests: a camera and primitive pieces.

#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/math/Math.h"
#include "rt/render/Mesh.h"
#include "rt/render/Render.h"

namespace scenetest {

/// A camera at `position` looking along +Z (turned by `rotation`), cleared to black.
inline rt::Camera& AddCamera(rt::Runtime& runtime, const rt::Vector3& position,
                             const rt::Quaternion& rotation = {1, 0, 0, 0}, const std::string& name = "Camera") {
  rt::GameObject& obj = runtime.GetScene().CreateObject(name);
  obj.GetTransform().SetPositionAndRotation(position, rotation);
  rt::Camera& camera = obj.AddComponent<rt::Camera>();
  camera.clearColor = {0, 0, 0, 1};
  return camera;
}

/// A piece with a primitive filter (shared mesh, as templates make it) and a mesh renderer.
inline rt::GameObject& AddPiece(rt::Runtime& runtime, const std::string& primitive, const rt::Vector3& position,
                                const rt::Vector3& size, const rt::Color& color, rt::Transform* parent = nullptr) {
  rt::GameObject& obj = runtime.GetScene().CreateObject(primitive, parent);
  obj.GetTransform().SetPosition(position);
  rt::MeshFilter& filter = obj.AddComponent<rt::MeshFilter>();
  filter.primitive = primitive;
  filter.size = size;
  filter.SetMesh(rt::SharedPrimitive(primitive, size, 0));
  obj.AddComponent<rt::MeshRenderer>().color = color;
  return obj;
}

inline rt::GameObject& AddBox(rt::Runtime& runtime, const rt::Vector3& position, const rt::Vector3& size,
                              const rt::Color& color, rt::Transform* parent = nullptr) {
  return AddPiece(runtime, "box", position, size, color, parent);
}

}  // namespace scenetest
