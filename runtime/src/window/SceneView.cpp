#include "rt/window/SceneView.h"

#include <algorithm>
#include <cmath>

#include "rt/core/GameObject.h"
#include "rt/render/Render.h"

namespace rt::window {

namespace {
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

FogRange FogRange::For(float nearClip, float farClip, float fogEnd) {
  // The level is a few hundred units long, so the fog also keeps the far pieces from
  // costing anything. A nonsense distance (zero, negative) falls back to the default.
  if (!(fogEnd > 0)) fogEnd = kDefaultEnd;
  FogRange r;
  r.end = std::max(std::min(farClip, fogEnd), nearClip + 1e-3f);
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
                          float nearClip, float farClip, int cullingMask, float fogEnd) {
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
  v.fog = FogRange::For(nearClip, farClip, fogEnd);
  const float tanY = std::tan(0.5f * fieldOfViewDeg * Math::kDeg2Rad);
  v.tanHalf = Vector2(tanY * aspect, tanY);
  v.frustum = Frustum::From(v.viewProjection);
  v.cullingMask = cullingMask;
  return v;
}

CameraView CameraView::Of(const Camera& camera, float aspect, float fogEnd) {
  const Transform& t = camera.GetTransform();
  return At(t.Position(), t.Rotation(), camera.fieldOfView, aspect, camera.nearClip, camera.farClip,
            camera.cullingMask, fogEnd);
}

Vector2 SkyRows(const CameraView& view) {
  // A ray's height grows with y as up.y·tanHalf.y: rising at y above -(forward.y +
  // x·tanHalf.x·right.y) / (tanHalf.y·up.y), lowest at one of the two sides.
  const float slope = view.tanHalf.y * view.up.y;
  if (slope < 1e-4f) return {-1, 1};
  const float side = std::fabs(view.tanHalf.x * view.right.y);
  // A little below, so that rounding leaves no gap at the horizon.
  const float from = (-view.forward.y - side) / slope - 0.02f;
  return {std::clamp(from, -1.0f, 1.0f), 1.0f};
}

ShadowView ShadowView::For(const CameraView& camera, const Vector3& toLight, int mapSize) {
  ShadowView s;
  const float len = glm::length(toLight);
  s.toLight = len > 1e-6f ? toLight / len : Vector3(0, 1, 0);
  // The light's frame, left-handed like a camera's: forward along the light's travel.
  const Vector3 forward = -s.toLight;
  const Vector3 up = std::fabs(forward.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
  const Vector3 right = glm::normalize(glm::cross(up, forward));
  const Vector3 lightUp = glm::cross(forward, right);
  s.texel = 2 * kHalfSize / static_cast<float>(std::max(mapSize, 1));
  // Snap the focus across the light to whole texels; along the light it may move freely.
  const Vector3 focus = camera.position + camera.forward * kFocusDistance;
  const float x = std::round(glm::dot(focus, right) / s.texel) * s.texel;
  const float y = std::round(glm::dot(focus, lightUp) / s.texel) * s.texel;
  const float z = glm::dot(focus, forward);
  s.centre = right * x + lightUp * y + forward * z;
  // Rows: the light's axes scaled to −1..1 over the box, offset by the centre.
  Matrix4 m(1.0f);
  const Vector3 rows[3] = {right / kHalfSize, lightUp / kHalfSize, forward / kHalfDepth};
  const float offsets[3] = {x / kHalfSize, y / kHalfSize, z / kHalfDepth};
  for (int r = 0; r < 3; ++r) {
    m[0][r] = rows[r].x;
    m[1][r] = rows[r].y;
    m[2][r] = rows[r].z;
    m[3][r] = -offsets[r];
  }
  s.viewProjection = m;
  s.frustum = Frustum::From(m);
  return s;
}

}  // namespace rt::window
