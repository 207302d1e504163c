#pragma once
// Glyphs of the UI font, rendered by SDL2_ttf once per (glyph, pixel size) into the glyph
// atlas and kept with their metrics; kerning pairs are kept too. Every glyph also gets a
// blurred copy for the soft shadow that keeps light text readable over the bright view.
// Needs no GL context: the drawer uploads the atlas.
//
// When a glyph does not fit, Glyph() answers null and Overflowed() turns true; the owner
// then calls StartOver() between frames (the atlas is cleared, or grown when a single frame
// does not fit) and lays the frame out again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/window/GlyphAtlas.h"

typedef struct _TTF_Font TTF_Font;

namespace rt::window {

/// One glyph at one pixel size. Offsets go from the pen point on the baseline to the top
/// left of the glyph's image, in pixels, x right and y down.
struct GlyphInfo {
  AtlasRect crisp;  ///< the glyph (w = 0 for blank ones such as the space)
  int crispX = 0, crispY = 0;
  AtlasRect soft;   ///< its blurred copy, for the shadow
  int softX = 0, softY = 0;
  int advance = 0;  ///< pen move to the next glyph
};

/// Vertical metrics of the font at one pixel size.
struct FontMetrics {
  int ascent = 0;    ///< baseline to the top of the line box
  int descent = 0;   ///< baseline to its bottom (negative: below)
  int lineSkip = 0;  ///< baseline to baseline
};

class GlyphCache {
 public:
  /// Pixel sizes outside 1..kMaxPixelSize are clamped; the drawer scales bigger text.
  static constexpr int kMaxPixelSize = 320;

  /// Opens the first of `fontFiles` that exists and opens as a font; with none, every glyph
  /// is null and the failure is logged once. `atlasSide` is the atlas's starting side,
  /// `maxAtlasSide` how far StartOver may grow it.
  explicit GlyphCache(const std::vector<std::filesystem::path>& fontFiles, int atlasSide = 1024,
                      int maxAtlasSide = 4096);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  /// A font is open.
  bool HasFont() const { return !m_fontData.empty(); }
  /// The font file in use (empty without one).
  const std::filesystem::path& FontFile() const { return m_fontFile; }

  /// The metrics at a pixel size, or null without a font.
  const FontMetrics* Metrics(int px);
  /// The glyph at a pixel size, rendered on first use; null without a font or when it did
  /// not fit in the atlas (Overflowed() then says so).
  const GlyphInfo* Glyph(int px, char32_t codepoint);
  /// The kerning between two neighbours, in pixels (0 without a font).
  int Kerning(int px, char32_t left, char32_t right);

  /// The atlas the glyphs live in.
  GlyphAtlas& Atlas() { return m_atlas; }
  /// A glyph did not fit since the last StartOver.
  bool Overflowed() const { return m_overflowed; }
  /// Forgets every glyph, kerning pair and metric and clears the atlas; `grow` doubles it
  /// first (up to the maximum).
  void StartOver(bool grow);
  /// StartOver(true) would make the atlas larger.
  bool CanGrow() const { return m_atlas.Side() * 2 <= m_maxAtlasSide; }
  /// Glyph images rendered so far (each is one SDL2_ttf call).
  int GlyphsRendered() const { return m_rendered; }
  /// The pixel size actually used for a wanted one.
  static int ClampPixelSize(int px);

 private:
  TTF_Font* FontAt(int px);
  bool Render(int px, char32_t codepoint, GlyphInfo& out);

  std::filesystem::path m_fontFile;
  std::vector<uint8_t> m_fontData;  // the file, read once; each size opens from memory
  std::unordered_map<int, TTF_Font*> m_fonts;
  std::unordered_map<int, FontMetrics> m_metrics;
  std::unordered_map<uint64_t, GlyphInfo> m_glyphs;
  std::unordered_map<uint64_t, int> m_kerning;
  GlyphAtlas m_atlas;
  int m_maxAtlasSide;
  bool m_overflowed = false;
  bool m_ttfStarted = false;
  int m_rendered = 0;
  std::vector<uint8_t> m_scratch;  // coverage and blur rows of the glyph being rendered
};

}  // namespace rt::window
