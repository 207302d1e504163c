#pragma once
// Where the ad network's overlay puts its controls, in canvas units: drawn by the UI
// drawer, hit by the window's pointer, so both agree.

#include "rt/Ui.h"

namespace rt::gfx {

struct AdOverlayLayout {
  /// "Skip" while a video plays (or a splash shows): lower middle.
  static UiRect Skip() { return {{340, 260}, {740, 400}}; }
  /// "×" close: top right corner.
  static UiRect Close() { return {{900, 1740}, {1040, 1880}}; }
};

}  // namespace rt::gfx
