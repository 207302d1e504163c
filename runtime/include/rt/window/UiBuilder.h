#pragma once
// Turns the UI of a frame into quads: every canvas enabled on an active object, lowest sort
// order first, each tree depth first in child order, then the ad network's overlay. Images
// (sprites, or rounded colour panels), camera images with their camera's picture, sliders
// with their fill, toggles with a switch (unless they show a graphic of their own),
// buttons and toggles darker and smaller while pressed, buttons grey when not interactable,
// text labels with a soft shadow under light text. A UiFade's subtree fades and slides in,
// and its last picture fades out after it is hidden; a UiPulse's label pulses and pops its
// gains. Positions go from canvas units to window pixels through CanvasFit. No GL here:
// textures are names the caller hands in.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rt/core/Handle.h"
#include "rt/math/Math.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/ui/Sprite.h"
#include "rt/window/CanvasFit.h"
#include "rt/window/UiBatch.h"
#include "rt/window/UiText.h"

namespace rt {
class Canvas;
class GameObject;
class Runtime;
class TextLabel;
class UiFade;
class UiPulse;
}  // namespace rt

namespace rt::window {

/// Where a sprite's picture is: a texture (an atlas page or one of its own) and the part of
/// it, uv0 top left and uv1 bottom right. Texture 0: it cannot be shown.
struct UiSpritePlace {
  uint32_t texture = 0;
  Vector2 uv0{0, 0};
  Vector2 uv1{1, 1};
  /// Every pixel of the picture is opaque.
  bool opaque = false;
};

/// The textures the UI shows, made by whoever owns GL (the drawer): sprites and the
/// pictures of cameras that draw into target textures.
class UiSpriteTextures {
 public:
  virtual ~UiSpriteTextures() = default;
  /// Where the sprite's picture is; texture 0 when it cannot be shown (drawn as a plain
  /// panel).
  virtual UiSpritePlace PlaceOf(const Sprite& sprite) = 0;
  /// The texture that will hold the picture of the cameras drawing into target texture
  /// `name` this frame, w × h pixels at least (premultiplied, rows bottom up), or 0 when
  /// none does (the camera image then draws nothing).
  virtual uint32_t CameraTextureOf(std::string_view name, int widthPx, int heightPx) {
    (void)name;
    (void)widthPx;
    (void)heightPx;
    return 0;
  }
};

/// The look's fixed parts, in one place.
struct UiStyle {
  /// Fill of a slider.
  static constexpr Color kAccent{1.0f, 0.827f, 0.184f, 1};  // #FFD32F
  /// A toggle that is on.
  static constexpr Color kOn{0.180f, 0.800f, 0.443f, 1};  // #2ECC71
  /// A toggle that is off.
  static constexpr Color kOff{0.55f, 0.58f, 0.61f, 1};
  /// A pressed button: this much smaller and darker.
  static constexpr float kPressedScale = 0.94f;
  static constexpr float kPressedDarken = 0.78f;
  /// Corner radius of a panel, as a part of its short side, and at most this many units.
  static constexpr float kCornerPart = 0.16f;
  static constexpr float kCornerMax = 36;
};

class UiBuilder {
 public:
  /// `glyphs` may be null (no text); `sprites` may be null (sprites drawn as panels).
  UiBuilder(GlyphCache* glyphs, UiSpriteTextures* sprites);

  /// The frame's UI for a window of w × h pixels into `out` (cleared first). If the glyph
  /// atlas overflows, it is started over and the frame laid out again.
  void Build(Runtime& runtime, int widthPx, int heightPx, UiBatch& out);
  /// The last Build drew an opaque picture or panel over the whole window, so nothing of
  /// the 3D view under it would show.
  bool CoversWindow() const { return m_coversWindow; }

  /// The ad overlay alone (Build draws it after the canvases): `progress` 0..1 of the
  /// video or splash, or negative when not known.
  void BuildAdOverlay(const AdOverlay& overlay, float progress, UiBatch& out);

 private:
  bool m_coversWindow = false;
  struct Look;
  void BuildOnce(Runtime& runtime, UiBatch& out);
  void Visit(GameObject& obj, const Canvas& root, const Look& look, Runtime& runtime, UiBatch& out);
  void Text(std::string_view text, int fontSize, const Color& color, TextAlign align, const QuadFrame& box,
            float scaleX, float scaleY, bool snap, UiBatch& out, bool alwaysHalo = false);
  /// Where a pop goes: canvas units off its frame at the start, units it rises over its
  /// life, and how its text is aligned in the frame.
  struct PopPath {
    float start = 0;
    float rise = 0;
    TextAlign align = TextAlign::Center;
  };
  void Pops(const UiPulse& pulse, double now, const TextLabel& label, const QuadFrame& f, float kx, float ky,
            const PopPath& path, const Look& look, UiBatch& out);
  // The last picture of a faded subtree, kept while it is shown, drawn fading after.
  struct FadeCopy {
    Ref<UiFade> fade;
    Ref<GameObject> object;
    uint32_t hidings = 0;     // of the fade when recorded
    uint32_t generation = 0;  // of the glyph atlas when recorded
    int width = 0, height = 0;
    UiBatch quads;
  };
  FadeCopy& CopyFor(UiFade& fade);
  bool ReplayFades(GameObject& obj, double now, UiBatch& out);
  void Panel(const QuadFrame& f, float radius, const Color& c, UiBatch& out);
  float AdProgress(Runtime& runtime, const AdOverlay& overlay);

  GlyphCache* m_glyphs;
  UiSpriteTextures* m_sprites;
  std::vector<FadeCopy> m_fades;
  std::vector<FadeCopy*> m_fading;  // scratch: the copies that an inactive object hides
  CanvasFit m_fit;
  int m_width = 0, m_height = 0;
  TextLayout m_layout;
  std::vector<Canvas*> m_canvases;
  // The showing on screen, for its progress bar.
  AdOverlay::Kind m_adKind = AdOverlay::Kind::None;
  bool m_adAgain = false;
  double m_adStart = 0;
  int m_adDurationMs = 0;
};

}  // namespace rt::window
