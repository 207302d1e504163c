#pragma once
// Lays a text label out in pixels: UTF-8 decoded, lines broken on "\n", each line aligned
// left, centred or right in the label's box, the block centred vertically, with kerning
// and advances from the font. Glyphs come from the glyph cache; no GL here.

#include <string_view>
#include <vector>

#include "rt/window/GlyphCache.h"

namespace rt::window {

/// How a line sits across its box.
enum class TextAlign { Left, Center, Right };

/// "left", "center" or "right"; anything else centres.
TextAlign ParseTextAlign(std::string_view alignment);

/// One glyph image placed in the box: pixels from the box's top left, y down.
struct TextQuad {
  float x = 0, y = 0, w = 0, h = 0;
  AtlasRect src;  ///< where its image is in the atlas
};

class TextLayout {
 public:
  /// Lays `text` out at `px` pixels in a box of boxW × boxH pixels. With `shadow`, the
  /// soft copies are placed too, each centred on its glyph (the drawer moves them). False
  /// without a font (nothing is placed). The lists are reused from call to call.
  bool Run(GlyphCache& glyphs, std::string_view text, int px, TextAlign align, float boxW, float boxH, bool shadow);

  /// The glyphs, line by line.
  const std::vector<TextQuad>& Glyphs() const { return m_glyphs; }
  /// Their soft copies (empty without `shadow`), for the shadow drawn before them.
  const std::vector<TextQuad>& Shadows() const { return m_shadows; }
  /// Lines of the last run.
  int Lines() const { return m_lines; }

 private:
  std::vector<TextQuad> m_glyphs;
  std::vector<TextQuad> m_shadows;
  int m_lines = 0;
};

}  // namespace rt::window
