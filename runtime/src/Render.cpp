/*
 * Binds the camera's fields to names and registers the camera and both mesh renderers.
 */
#include "rt/Render.h"

namespace rt {

void Camera::Describe(TypeBuilder<Camera>& b) {
  // Names can differ from the members: "near" is nearClip and "far" is farClip.
  b.Field("fieldOfView", &Camera::fieldOfView)
      .Field("near", &Camera::nearClip)
      .Field("far", &Camera::farClip)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("depth", &Camera::depth)
      .Field("viewport", &Camera::viewport)
      .Field("clearColor", &Camera::clearColor)
      .Field("targetTexture", &Camera::targetTexture);
}

void RegisterRenderTypes(TypeRegistry& types) {
  types.Register<MeshRenderer>();
  types.Register<SkinnedMeshRenderer>();
  types.Register<Camera>();
}

}  // namespace rt
