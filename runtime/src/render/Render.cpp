/*
 * Keeps the lists of enabled cameras and environments and tells the type registry about the render
 * components. Enabling appends a component to its list and disabling takes it out, so the entries
 * stand in order of enabling, and both steps raise s_changes. The Describe functions pair field
 * names with members.
 */
#include "rt/render/Render.h"

#include <algorithm>

namespace rt {

void Camera::OnEnable() {
  s_enabled.push_back(this);
  ++s_changes;
}

void Camera::OnDisable() {
  // Erases by value and keeps the order of the rest; if the camera is not listed nothing is
  // removed, yet the counter still rises.
  std::erase(s_enabled, this);
  ++s_changes;
}

void Environment::OnEnable() {
  s_enabled.push_back(this);
  ++s_changes;
}

void Environment::OnDisable() {
  std::erase(s_enabled, this);
  ++s_changes;
}

void Camera::Describe(TypeBuilder<Camera>& b) {
  // The names near and far differ from the members behind them, nearClip and farClip.
  b.Field("fieldOfView", &Camera::fieldOfView)
      .Field("near", &Camera::nearClip)
      .Field("far", &Camera::farClip)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("depth", &Camera::depth)
      .Field("viewport", &Camera::viewport)
      .Field("clearColor", &Camera::clearColor)
      .Field("targetTexture", &Camera::targetTexture);
}

void Environment::Describe(TypeBuilder<Environment>& b) {
  b.Field("priority", &Environment::priority)
      .Field("skyTop", &Environment::skyTop)
      .Field("skyHorizon", &Environment::skyHorizon)
      .Field("groundStyle", &Environment::groundStyle)
      .Field("groundHeight", &Environment::groundHeight)
      .Field("groundColor", &Environment::groundColor)
      .Field("groundColor2", &Environment::groundColor2)
      .Field("sunDirection", &Environment::sunDirection)
      .Field("sunColor", &Environment::sunColor)
      .Field("ambientSky", &Environment::ambientSky)
      .Field("ambientGround", &Environment::ambientGround)
      .Field("fogColor", &Environment::fogColor)
      .Field("fogEnd", &Environment::fogEnd)
      .Field("shadowStrength", &Environment::shadowStrength);
}

void RegisterRenderTypes(TypeRegistry& types) {
  types.Register<MeshRenderer>();
  types.Register<SkinnedMeshRenderer>();
  types.Register<Camera>();
  types.Register<Environment>();
}

}  // namespace rt
