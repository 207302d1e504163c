#pragma once
// A camera's view of the world without any GL: the view and projection matrices in the
// runtime's left-handed frame (X right, Y up, Z forward), the frustum test the drawer culls
// with, the fog range and the viewport in pixels. docs/scene-drawing.md has the details.

#include <array>

#include "rt/math/Math.h"

namespace rt {
class Camera;
}

namespace rt::window {

/// World to view: the camera's position goes to the origin, its right to +X, its up to +Y
/// and its forward to +Z (no mirror: the frame stays left-handed). Scale is not applied.
Matrix4 ViewMatrix(const Vector3& position, const Quaternion& rotation);

/// View to clip for a vertical field of view in degrees: w is the view depth, and depths
/// near..far go to NDC z −1..1 (GL's convention). Points behind the camera get w < 0.
Matrix4 Perspective(float fieldOfViewDeg, float aspect, float nearClip, float farClip);

/// The six planes of a view-projection matrix, normals inwards.
class Frustum {
 public:
  static Frustum From(const Matrix4& viewProjection);
  /// False when the sphere lies wholly outside one plane (behind the camera, beyond the
  /// far plane or beside the view); true for anything that may show.
  bool Intersects(const Vector3& centre, float radius) const;

 private:
  std::array<Vector4, 6> m_planes{};  // xyz unit normal, w offset: inside when dot + w >= 0
};

/// Where the view fades into the clear colour: linear from `start` to `end` along the
/// distance from the camera. Nothing wholly beyond `end` shows, so it is culled too.
struct FogRange {
  /// Where the fog is whole when the world sets no other distance.
  static constexpr float kDefaultEnd = 110;
  float start = 0;
  float end = 0;
  /// The range for a camera whose far clip is `farClip`, whole at `fogEnd` (or at the far
  /// clip when that is nearer); it begins at 30 % of its end.
  static FogRange For(float nearClip, float farClip, float fogEnd = kDefaultEnd);
};

/// A pixel rectangle of the window, from the bottom left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

/// The camera's viewport (x, y, width, height in 0..1 from the bottom left) in a window
/// of w × h pixels, rounded to whole pixels and clipped to the window.
PixelRect ViewportPixels(const Vector4& viewport, int widthPx, int heightPx);

/// Everything one camera's pass needs from its pose and fields.
struct CameraView {
  Matrix4 view{1.0f};
  Matrix4 projection{1.0f};
  Matrix4 viewProjection{1.0f};
  Vector3 position{0, 0, 0};
  Vector3 right{1, 0, 0};
  Vector3 up{0, 1, 0};
  Vector3 forward{0, 0, 1};
  Frustum frustum;
  FogRange fog;
  int cullingMask = -1;

  /// The view of a camera at this world pose (scale ignored).
  static CameraView At(const Vector3& position, const Quaternion& rotation, float fieldOfViewDeg, float aspect,
                       float nearClip, float farClip, int cullingMask = -1, float fogEnd = FogRange::kDefaultEnd);
  /// The view of the camera component from its object's world pose, for a viewport of
  /// this aspect (width / height in pixels), its fog whole at `fogEnd`.
  static CameraView Of(const Camera& camera, float aspect, float fogEnd = FogRange::kDefaultEnd);
  /// Tangents of half the field of view across (x) and up (y): a pixel at NDC (x, y) looks
  /// along forward + x·tanHalf.x·right + y·tanHalf.y·up.
  Vector2 tanHalf{1, 1};
  /// True when a layer (0..31) is drawn by this view.
  bool Shows(int layer) const {
    return layer >= 0 && layer < 32 && ((static_cast<unsigned>(cullingMask) >> layer) & 1u) != 0;
  }
};

/// The rows of a view (NDC y, from .x up to .y) whose rays can rise above the horizon: the
/// part of the picture the sky has to fill. Empty (x >= y) when the view looks down past it;
/// the whole view when it cannot tell (looking straight up or down, upside down).
Vector2 SkyRows(const CameraView& view);

/// The sun's orthographic view for the shadow map: a square box across the light, centred
/// on the point some way ahead of the camera (where the character runs), deep enough along
/// the light for tall casters. The centre is snapped to whole texels of the map across the
/// light, so that the shadows' edges stay put while the camera glides.
struct ShadowView {
  /// Half the box's side across the light, in world units.
  static constexpr float kHalfSize = 12;
  /// Half the box's depth along the light.
  static constexpr float kHalfDepth = 40;
  /// How far ahead of the camera, along its forward, the box is centred.
  static constexpr float kFocusDistance = 14;

  /// World to the light's clip space (x, y across, z along the light; all −1..1 inside).
  Matrix4 viewProjection{1.0f};
  Frustum frustum;
  Vector3 centre{0, 0, 0};
  /// Towards the light, normalised.
  Vector3 toLight{0, 1, 0};
  /// World size of one texel of the map.
  float texel = 0;

  /// The box for a camera's view, a sun shining from `toLight` (towards the light; need not
  /// be normalised; a zero vector means straight down) and a map of `mapSize` texels a side.
  static ShadowView For(const CameraView& camera, const Vector3& toLight, int mapSize);
};

}  // namespace rt::window
