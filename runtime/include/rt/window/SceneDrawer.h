#pragma once
// Draws the 3D scene: every enabled Camera on an active object, in increasing depth, into
// its viewport rectangle, with the mesh renderers on the layers its culling mask shows,
// the trails as ribbons and the particle bursts. Meshes are uploaded once per mesh (again
// when Mesh::Version changes) and drawn instanced, one call per geometry, texture and blend
// mode (primitives of one kind share their geometry whatever their size); instances behind
// the camera, outside its view or lost in its fog are culled. docs/scene-drawing.md has the
// look and the figures. Needs the window's context current.

#include <cstddef>
#include <memory>

#include "rt/window/FrameStats.h"

namespace rt {
class Runtime;
}

namespace rt::gfx {

class SceneDrawer {
 public:
  /// Builds the programs for the current context; throws std::runtime_error with the
  /// driver's message (and logs it) when one does not compile.
  explicit SceneDrawer(Runtime& runtime);
  ~SceneDrawer();
  SceneDrawer(const SceneDrawer&) = delete;
  SceneDrawer& operator=(const SceneDrawer&) = delete;

  /// Draws every camera into the bound framebuffer of w × h pixels; adds to `stats`.
  void Draw(int widthPx, int heightPx, FrameStats& stats);

  /// Meshes held on the GPU now; one no longer drawn is freed within a few seconds.
  size_t GpuMeshCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace rt::gfx
