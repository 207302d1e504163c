#pragma once
// What the window draws: renderers on mesh objects and the cameras that look at them.
// They only carry data; the drawing step reads it.

#include <cstdint>
#include <string>
#include <vector>

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/math/Math.h"

namespace rt {

/// Common data of the mesh renderers; the enabled flag says whether it is drawn.
class Renderer : public Component {
 public:
  /// Tint multiplied over the texture.
  Color color;
  /// Texture resource path; empty for plain colour.
  std::string texture;
  /// 0 matte .. 1 polished: the strength and tightness of the sun's highlight (gold).
  float shine = 0;
  /// Throws a shadow on what lies under it in the sun.
  bool castShadows = true;

 protected:
  template <class T>
  static void DescribeRenderer(TypeBuilder<T>& b) {
    b.template Field<Color>("color", &T::color)
        .template Field<std::string>("texture", &T::texture)
        .template Field<float>("shine", &T::shine)
        .template Field<bool>("castShadows", &T::castShadows);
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
  /// The cameras enabled on active objects, of every runtime, and a count that moves on
  /// whenever that list changes (the decorations follow where the views are).
  static const std::vector<const Camera*>& Enabled() { return s_enabled; }
  static uint64_t EnabledChanges() { return s_changes; }
  void OnEnable() override;
  void OnDisable() override;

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

 private:
  static inline std::vector<const Camera*> s_enabled;
  static inline uint64_t s_changes = 0;
};

/// The world around the road as the window's cameras see it: sky, ground, sun and fog.
/// Cameras that draw into a target texture keep their own clear colour and draw none of it.
/// Of the enabled ones on active objects, the highest priority wins; of equals the later in
/// the scene. Without one the cameras clear to their colour as before.
class Environment : public Component {
  RT_COMPONENT(Environment)

 public:
  static void Describe(TypeBuilder<Environment>& b);
  /// The environments enabled on active objects, of every runtime (how far the fog lets
  /// a camera see); the count moves on whenever the list changes.
  static const std::vector<const Environment*>& Enabled() { return s_enabled; }
  static uint64_t EnabledChanges() { return s_changes; }
  void OnEnable() override;
  void OnDisable() override;

  /// Higher wins (a stage's theme over the scene's default).
  int priority = 0;
  /// Sky colour straight up and at the horizon (a gradient between them).
  Color skyTop{0.29f, 0.56f, 0.93f, 1};
  Color skyHorizon{0.78f, 0.9f, 1, 1};
  /// "none", "water", "fields" or "clouds": the ground plane's pattern.
  std::string groundStyle = "none";
  /// World height of the ground plane, which follows the camera and reaches the horizon.
  float groundHeight = -12;
  /// The ground's two colours (the pattern mixes them).
  Color groundColor{0.25f, 0.55f, 0.8f, 1};
  Color groundColor2{0.4f, 0.7f, 0.9f, 1};
  /// Towards the light, in the world; normalised when used.
  Vector3 sunDirection{-0.35f, 0.8f, -0.6f};
  Color sunColor{1, 0.97f, 0.9f, 1};
  /// Ambient light on faces that look up and down.
  Color ambientSky{0.55f, 0.62f, 0.75f, 1};
  Color ambientGround{0.42f, 0.38f, 0.34f, 1};
  /// Fog colour; alpha 0 takes the sky's horizon colour.
  Color fogColor{0, 0, 0, 0};
  /// Distance from the camera where the fog is whole.
  float fogEnd = 110;
  /// 0 no shadows .. 1 black: how dark the shadows of the sun are.
  float shadowStrength = 0.45f;

 private:
  static inline std::vector<const Environment*> s_enabled;
  static inline uint64_t s_changes = 0;
};

/// Adds the renderer and camera types (called from RegisterMeshTypes).
void RegisterRenderTypes(TypeRegistry& types);

}  // namespace rt
