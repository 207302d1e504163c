#pragma once
// Draws the canvases over the 3D view, lowest sort order first, each tree in child order
// (a later sibling over an earlier one): images with their sprites (packed into shared
// atlas pages) and colours, text labels through SDL2_ttf with glyphs cached in an atlas
// (never rendered per frame), sliders with their fill, toggles with their state, buttons
// and toggles darker while pressed, camera images with the pictures the scene drawer makes
// for them, fades and pulses; then the ad network's overlay when it shows something. Needs
// the window's context current.

#include <filesystem>
#include <memory>
#include <vector>

#include "rt/window/FrameStats.h"
#include "rt/window/Gl.h"

namespace rt {
class Runtime;
}

namespace rt::window {

class SceneDrawer;

class UiDrawer {
 public:
  /// Builds the programs for the current context and opens the font file (the first of
  /// `fontFile` or the system's DejaVu Sans Bold that opens); throws std::runtime_error
  /// when a program does not compile. Without a font the failure is logged once and the
  /// UI is drawn without its text.
  UiDrawer(Runtime& runtime, std::filesystem::path fontFile = {});
  ~UiDrawer();
  UiDrawer(const UiDrawer&) = delete;
  UiDrawer& operator=(const UiDrawer&) = delete;

  /// Draws the UI into the bound framebuffer of w × h pixels (canvas fitted by CanvasFit);
  /// adds to `stats`. The target textures that its camera images show are drawn first, by
  /// the scene drawer, after that drawer's Draw of the same frame.
  void Draw(int widthPx, int heightPx, FrameStats& stats);
  /// Lays the UI out for this frame's Draw at w × h pixels ahead of it (Draw then uses
  /// it), so the window knows before drawing the 3D view whether anything of it shows.
  void Layout(int widthPx, int heightPx);
  /// The laid-out UI covers the whole window with something opaque.
  bool CoversWindow() const;

  /// The drawer whose cameras make the camera images' pictures; none (the default): camera
  /// images draw nothing.
  void SetSceneDrawer(SceneDrawer* scene);

  /// An empty page of the picture atlas (its three levels, filtered, clamped), made on the
  /// current context: on a context sharing this drawer's objects it can be made ahead.
  static Texture MakeAtlasPage();
  /// Takes `page` (from MakeAtlasPage) as the atlas's first page, unless it has one already.
  void TakeFirstPage(Texture page);

  /// The picture files the first layout decoded ahead of it (those of the images it showed),
  /// in the order it met them.
  const std::vector<std::filesystem::path>& FirstLayoutPictures() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

/// Starts decoding `files` (PNGs) on a thread of its own, before there is a window: the
/// first layout of the process takes what decoded of the pictures it shows, waits for the
/// rest and frees what it did not show. The pixels are the ones the layout would decode.
/// Once per process; later calls do nothing.
void DecodePicturesAhead(std::vector<std::filesystem::path> files);

/// The pictures of the shipped start screen below `assetsDir`, as the loader names them:
/// what the window's first layout shows at a start (a test keeps the list in step).
std::vector<std::filesystem::path> StartScreenPictures(const std::filesystem::path& assetsDir);

}  // namespace rt::window
