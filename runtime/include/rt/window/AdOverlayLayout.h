#pragma once
// Where the ad network's overlay puts its controls, in canvas units: drawn by the UI
// drawer, hit by the window's pointer, so both agree. The overlay is laid out on the
// portrait reference and centred in a canvas of any other shape; only its close button
// keeps to the canvas's top right corner, where a player looks for it.

#include "rt/ui/Ui.h"

namespace rt::window {

struct AdOverlayLayout {
  /// How far the reference layout moves to sit in the middle of a canvas of this size.
  static Vector2 Offset(Vector2 canvas) {
    return (canvas - Vector2(Canvas::kReferenceWidth, Canvas::kReferenceHeight)) * 0.5f;
  }
  /// "Skip" while a video plays (or a splash shows): lower middle.
  static UiRect Skip(Vector2 canvas = {Canvas::kReferenceWidth, Canvas::kReferenceHeight}) {
    return Moved({{340, 260}, {740, 400}}, Offset(canvas));
  }
  /// "×" close: 140 units square, 40 in from the canvas's top right corner.
  static UiRect Close(Vector2 canvas = {Canvas::kReferenceWidth, Canvas::kReferenceHeight}) {
    return {canvas - Vector2(180, 180), canvas - Vector2(40, 40)};
  }

 private:
  static UiRect Moved(UiRect r, Vector2 by) { return {r.min + by, r.max + by}; }
};

}  // namespace rt::window
