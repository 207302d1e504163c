#include "rt/window/SceneView.h"

#include <algorithm>
#include <cmath>

#include "rt/GameObject.h"
#include "rt/Render.h"

namespace rt::gfx {

namespace {
// The far road fades out over this distance from the camera (world units); a camera with a
// shorter far clip fades out by its far clip. The level is a few hundred units long, so the
// fog also keeps the far pieces from costing anything.
constexpr float kFogEnd = 110;
// Fog begins at this share of its end: the character, the road just ahead and the next few
// obstacles stay crisp.
constexpr float kFogStartShare = 0.3f;
}  // namespace

Matrix4 ViewMatrix(const Vector3& position, const Quaternion& rotation) {
  // The inverse of the camera's rigid pose: R^T · (p − position).
  const glm::mat3 rt = glm::transpose(glm::mat3_cast(rotation));
  Matrix4 m(rt);
  m[3] = Vector4(-(rt * position), 1.0f);
  return m;
}

Matrix4 Perspective(float fieldOfViewDeg, float aspect, float nearClip, float farClip) {
  const float f = 1.0f / std::tan(0.5f * fieldOfViewDeg * Math::kDeg2Rad);
  const float range = farClip - nearClip;
  Matrix4 m(0.0f);
  m[0][0] = f / aspect;
  m[1][1] = f;
  // Forward is +Z, so clip w is +z and z maps without the sign flip of a right-handed view.
  m[2][2] = (farClip + nearClip) / range;
  m[2][3] = 1.0f;
  m[3][2] = -2.0f * farClip * nearClip / range;
  return m;
}

Frustum Frustum::From(const Matrix4& m) {
  // Gribb–Hartmann: each plane is the last row plus or minus one of the others.
  const auto row = [&m](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Frustum f;
  f.m_planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (Vector4& p : f.m_planes) {
    const float len = glm::length(Vector3(p));
    if (len > 0) p /= len;
  }
  return f;
}

bool Frustum::Intersects(const Vector3& centre, float radius) const {
  for (const Vector4& p : m_planes)
    if (glm::dot(Vector3(p), centre) + p.w < -radius) return false;
  return true;
}

FogRange FogRange::For(float nearClip, float farClip) {
  FogRange r;
  r.end = std::max(std::min(farClip, kFogEnd), nearClip + 1e-3f);
  r.start = std::max(nearClip, r.end * kFogStartShare);
  return r;
}

PixelRect ViewportPixels(const Vector4& viewport, int widthPx, int heightPx) {
  const auto edge = [](float f, int size) {
    const float px = std::round(f * static_cast<float>(size));
    return static_cast<int>(std::clamp(px, 0.0f, static_cast<float>(size)));
  };
  const int x0 = edge(viewport.x, widthPx), x1 = edge(viewport.x + viewport.z, widthPx);
  const int y0 = edge(viewport.y, heightPx), y1 = edge(viewport.y + viewport.w, heightPx);
  return {x0, y0, x1 - x0, y1 - y0};
}

CameraView CameraView::At(const Vector3& position, const Quaternion& rotation, float fieldOfViewDeg, float aspect,
                          float nearClip, float farClip, int cullingMask) {
  CameraView v;
  // Clip distances a scene could get wrong (zero or crossed) would make the matrix useless.
  nearClip = std::max(nearClip, 1e-3f);
  farClip = std::max(farClip, nearClip * 1.001f + 1e-3f);
  fieldOfViewDeg = std::clamp(fieldOfViewDeg, 1.0f, 179.0f);
  aspect = aspect > 0 ? aspect : 1.0f;
  v.view = ViewMatrix(position, rotation);
  v.projection = Perspective(fieldOfViewDeg, aspect, nearClip, farClip);
  v.viewProjection = v.projection * v.view;
  v.position = position;
  v.right = Math::Right(rotation);
  v.up = Math::Up(rotation);
  v.forward = Math::Forward(rotation);
  v.fog = FogRange::For(nearClip, farClip);
  v.frustum = Frustum::From(v.viewProjection);
  v.cullingMask = cullingMask;
  return v;
}

CameraView CameraView::Of(const Camera& camera, float aspect) {
  const Transform& t = camera.GetTransform();
  return At(t.Position(), t.Rotation(), camera.fieldOfView, aspect, camera.nearClip, camera.farClip,
            camera.cullingMask);
}

}  // namespace rt::gfx
