#pragma once
// What the window draws: renderers on mesh objects and the cameras that look at them.
// They only carry data; the drawing step reads it.

#include <string>

#include "rt/Component.h"
#include "rt/ComponentType.h"
#include "rt/Math.h"

namespace rt {

/// Common data of the mesh renderers; the enabled flag says whether it is drawn.
class Renderer : public Component {
 public:
  /// Tint multiplied over the texture.
  Color color;
  /// Texture resource path; empty for plain colour.
  std::string texture;

 protected:
  template <class T>
  static void DescribeRenderer(TypeBuilder<T>& b) {
    b.template Field<Color>("color", &T::color).template Field<std::string>("texture", &T::texture);
  }
};

/// Draws the mesh of the object's MeshFilter.
class MeshRenderer : public Renderer {
  RT_COMPONENT(MeshRenderer)

 public:
  static void Describe(TypeBuilder<MeshRenderer>& b) { DescribeRenderer(b); }
};

/// Draws a mesh bent by the animated descendants of its object (the character's body).
class SkinnedMeshRenderer : public Renderer {
  RT_COMPONENT(SkinnedMeshRenderer)

 public:
  static void Describe(TypeBuilder<SkinnedMeshRenderer>& b) { DescribeRenderer(b); }
};

/// A view drawn from its object's pose at the drawing step.
class Camera : public Component {
  RT_COMPONENT(Camera)

 public:
  static void Describe(TypeBuilder<Camera>& b);

  /// True when objects on that layer (0..31) are drawn by this camera.
  bool Shows(int layer) const { return layer >= 0 && layer < 32 && ((static_cast<unsigned>(cullingMask) >> layer) & 1u) != 0; }

  /// Vertical field of view in degrees.
  float fieldOfView = 60;
  /// Near clip distance.
  float nearClip = 0.3f;
  /// Far clip distance.
  float farClip = 1000;
  /// Layers drawn, one bit per layer; -1 (every bit) draws all. A mask without the "UI"
  /// bit, ~Layers::Mask("UI"), leaves the shop preview out.
  int cullingMask = -1;
  /// Cameras draw in increasing depth; a later one draws over an earlier one.
  int depth = 0;
  /// Part of the window drawn to: x, y, width, height in 0..1 from the bottom left.
  Vector4 viewport{0, 0, 1, 1};
  /// Colour the view is cleared to before drawing. In the window its alpha is ignored; in a
  /// target texture it is kept (0: a transparent background).
  Color clearColor{0.19f, 0.3f, 0.47f, 1};
  /// "" draws into the window. A name draws into the offscreen texture of that name instead,
  /// and only in frames where a CameraImage showing it is drawn, at that image's size.
  std::string targetTexture;
};

/// Adds the renderer and camera types (called from RegisterMeshTypes).
void RegisterRenderTypes(TypeRegistry& types);

}  // namespace rt
