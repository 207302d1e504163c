#pragma once
// Where the canvas sits in a window of any size. The canvas takes the window's shape
// (Canvas::SizeFor): the 1080 × 1920 reference scaled uniformly to fit, with the rest of the
// long side added to the canvas, so it covers the window and edge-anchored widgets sit at its
// edges. The drawer and the pointer both go through this, so a press lands where a button
// is drawn.

#include <algorithm>

#include "rt/math/Math.h"
#include "rt/ui/Ui.h"

namespace rt::window {

struct CanvasFit {
  /// Window pixels per canvas unit.
  float scale = 1;
  /// Window pixels from the window's left and bottom edges to the canvas's corner (0 but
  /// for rounding: the canvas covers the window).
  float offsetX = 0;
  float offsetY = 0;
  /// The canvas's size in canvas units.
  Vector2 canvas{Canvas::kReferenceWidth, Canvas::kReferenceHeight};

  /// The fit for a drawable of w × h pixels.
  static CanvasFit For(int widthPx, int heightPx) {
    CanvasFit f;
    float w = static_cast<float>(std::max(widthPx, 1));
    float h = static_cast<float>(std::max(heightPx, 1));
    f.canvas = Canvas::SizeFor(widthPx, heightPx);
    f.scale = std::min(w / Canvas::kReferenceWidth, h / Canvas::kReferenceHeight);
    f.offsetX = (w - f.canvas.x * f.scale) * 0.5f;
    f.offsetY = (h - f.canvas.y * f.scale) * 0.5f;
    return f;
  }
  /// A window point (pixels from the top left, as SDL reports them) in canvas units
  /// (origin bottom left, y up). `heightPx` is the drawable's height.
  Vector2 ToCanvas(float xPx, float yPxFromTop, int heightPx) const {
    float yUp = static_cast<float>(heightPx) - yPxFromTop;
    return {(xPx - offsetX) / scale, (yUp - offsetY) / scale};
  }
  /// A canvas point in window pixels from the bottom left (GL's convention).
  Vector2 ToPixels(Vector2 canvas) const { return {offsetX + canvas.x * scale, offsetY + canvas.y * scale}; }
};

}  // namespace rt::window
