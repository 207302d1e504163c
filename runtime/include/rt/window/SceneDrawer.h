#pragma once
// Draws the 3D scene: every enabled Camera on an active object, in increasing depth, into
// its viewport rectangle, with the mesh renderers on the layers its culling mask shows,
// the trails as ribbons and the particle bursts. Meshes are uploaded once per mesh (again
// when Mesh::Version changes) and drawn instanced, one call per geometry, texture and blend
// mode (primitives of one kind share their geometry whatever their size); instances behind
// the camera, outside its view or lost in its fog are culled. A camera with a target
// texture draws into an offscreen texture instead, only when the UI asks for its picture.
// With an Environment in the scene the window's cameras also draw its sky, ground, sun,
// haze and the sun's shadows (a depth map around the point ahead of the camera).
// docs/scene-drawing.md has the look and the figures. Needs the window's context current.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "rt/window/FrameStats.h"

namespace rt {
class Runtime;
}

namespace rt::window {

class SceneDrawer {
 public:
  /// Builds the programs for the current context; throws std::runtime_error with the
  /// driver's message (and logs it) when one does not compile.
  explicit SceneDrawer(Runtime& runtime);
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  /// Finds the frame's cameras, renderers and effects for Draw and the calls below. A frame
  /// whose 3D view is hidden under the UI calls only this, not Draw.
  void Collect();
  /// Draws every camera without a target texture into the bound framebuffer of w × h
  /// pixels; adds to `stats`. Collects first unless Collect ran since the last Draw.
  void Draw(int widthPx, int heightPx, FrameStats& stats);

  /// The texture that this frame's DrawTargets fills with the picture of the cameras whose
  /// target texture is `name`, at least w × h pixels (the largest asked for this frame, up
  /// to the GPU's limit); its colours are premultiplied by alpha, its rows bottom up. 0 when
  /// no camera of this frame's Draw draws into that name. Call after Draw.
  uint32_t TargetTexture(std::string_view name, int widthPx, int heightPx);
  /// Draws the target textures asked for since the last call (their cameras in increasing
  /// depth, each into its viewport of the texture), then gives the framebuffer and the
  /// viewport back as they were. Textures not asked for a while are freed.
  void DrawTargets(FrameStats& stats);
  /// Target textures held on the GPU now.
  size_t TargetCount() const;

  /// Meshes held on the GPU now; one no longer drawn is freed within a few seconds.
  size_t GpuMeshCount() const;

 private:
  static void RestoreState(int widthPx, int heightPx);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace rt::window
