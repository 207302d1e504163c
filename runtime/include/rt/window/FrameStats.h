#pragma once
// What one drawn frame cost the GPU side, for the figures and the render test.

namespace rt::window {

struct FrameStats {
  int drawCalls = 0;       ///< glDraw* calls this frame, scene and UI together
  int instances = 0;       ///< mesh instances drawn
  int culled = 0;          ///< mesh instances left out by the view test
  int triangles = 0;       ///< triangles submitted
  int cameras = 0;         ///< cameras drawn (into the window or a target texture)
  int targetTextures = 0;  ///< target textures drawn for camera images
  int particles = 0;       ///< particle points drawn
  int uiQuads = 0;         ///< UI quads (images, glyphs, widget parts) drawn

  void Reset() { *this = FrameStats{}; }
};

}  // namespace rt::window
