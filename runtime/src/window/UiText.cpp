/*
 * Lays text out as glyph rectangles in a box, with y growing downwards. One run measures the block
 * to centre it vertically, walks each line with a pen that adds kerning and advances, then shifts
 * the line sideways once its width is known. Glyph sizes and atlas places come from the glyph
 * cache, and the results stay in the layout until the next run clears them.
 */
#include "rt/window/UiText.h"

#include <algorithm>
#include <cmath>

#include "rt/data/Text.h"

namespace rt::window {

// Matched exactly, case included; any other string centres.
TextAlign ParseTextAlign(std::string_view alignment) {
  if (alignment == "left") return TextAlign::Left;
  if (alignment == "right") return TextAlign::Right;
  return TextAlign::Center;
}

namespace {

// Characters that take no room and show nothing (the line break is handled by the caller).
bool Skipped(char32_t cp) { return cp < 0x20 && cp != '\t'; }
char32_t Shown(char32_t cp) { return cp == '\t' ? U' ' : cp; }

}  // namespace

bool TextLayout::Run(GlyphCache& glyphs, std::string_view text, int px, TextAlign align, float boxW, float boxH,
                     bool shadow) {
  m_glyphs.clear();
  m_shadows.clear();
  m_lines = 0;
  px = GlyphCache::ClampPixelSize(px);
  const FontMetrics* metrics = glyphs.Metrics(px);
  // The old results are already cleared here, so a failed run leaves no glyphs and zero lines.
  if (!metrics) return false;

  // Empty text still counts as one line, and a trailing line break adds an empty last one.
  int lines = 1;
  for (char c : text) lines += c == '\n';
  m_lines = lines;
  const float blockHeight = static_cast<float>((lines - 1) * metrics->lineSkip + metrics->ascent - metrics->descent);
  // With 2 lines, skip 20, ascent 15, descent -4 and a box 60 high, the block is 39 high, top is
  // 11 and the baselines are 26 and 46.
  const float top = std::round((boxH - blockHeight) * 0.5f);

  size_t lineStart = 0;
  for (int line = 0; line < lines; ++line) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view part = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;

    // Placed from the box's left edge, then moved over once the line's width is known.
    const size_t firstGlyph = m_glyphs.size(), firstShadow = m_shadows.size();
    const float baseline = top + static_cast<float>(metrics->ascent + line * metrics->lineSkip);
    float pen = 0;
    char32_t prev = 0;
    for (size_t i = 0; i < part.size();) {
      char32_t cp = Text::NextCodepoint(part, i);
      if (Skipped(cp)) continue;
      cp = Shown(cp);
      const GlyphInfo* g = glyphs.Glyph(px, cp);
      if (!g) continue;
      // Skipped characters and missing glyphs leave prev alone, so the glyphs on either side of
      // them are kerned as neighbours.
      if (prev) pen += static_cast<float>(glyphs.Kerning(px, prev, cp));
      prev = cp;
      if (g->crisp.w > 0) {
        m_glyphs.push_back({pen + static_cast<float>(g->crispX), baseline + static_cast<float>(g->crispY),
                            static_cast<float>(g->crisp.w), static_cast<float>(g->crisp.h), g->crisp});
        if (shadow)
          m_shadows.push_back({pen + static_cast<float>(g->softX), baseline + static_cast<float>(g->softY),
                               static_cast<float>(g->soft.w), static_cast<float>(g->soft.h), g->soft});
      }
      pen += static_cast<float>(g->advance);
    }
    float shift = 0;
    // Negative when the line is wider than the box: centred text then sticks out on both sides,
    // right-aligned text on the left.
    if (align == TextAlign::Center) shift = std::round((boxW - pen) * 0.5f);
    else if (align == TextAlign::Right) shift = std::round(boxW - pen);
    for (size_t k = firstGlyph; k < m_glyphs.size(); ++k) m_glyphs[k].x += shift;
    for (size_t k = firstShadow; k < m_shadows.size(); ++k) m_shadows[k].x += shift;
  }
  return true;
}

}  // namespace rt::window
