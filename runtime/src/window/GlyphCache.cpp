/*
 * Turns a code point at a pixel size into two atlas pictures, a crisp one and a blurred halo, and
 * remembers glyphs, metrics and kerning per size. The bytes of the first font file that opens stay
 * in memory, and each size is opened from them on demand. Lookups clamp the size, try their map
 * and only then go to the font. A glyph that finds no room raises the overflow flag and is not
 * remembered; StartOver then has to empty the maps and the atlas together, because cached
 * rectangles point into the atlas.
 */
#include "rt/window/GlyphCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "rt/core/Log.h"

namespace rt::window {

namespace {

// Code points end at 0x10FFFF and so fit in 21 bits; the size sits above them, and no two pairs of
// size and code point share a key.
constexpr uint64_t GlyphKey(int px, char32_t cp) { return (static_cast<uint64_t>(px) << 21) | (cp & 0x1FFFFF); }
// The right code point takes bits 0 to 20, the left one bits 21 to 41 and the size the rest, so AV
// and VA are kept apart.
constexpr uint64_t PairKey(int px, char32_t a, char32_t b) {
  return (static_cast<uint64_t>(px) << 42) | (static_cast<uint64_t>(a & 0x1FFFFF) << 21) | (b & 0x1FFFFF);
}
// Sizes kept open at once; a window dragged through many sizes reopens them on demand.
constexpr size_t kMaxOpenSizes = 32;

std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream points at data without copying it, and the font keeps reading from it, so the vector
// must stay alive and unchanged until the font is closed. The 1 hands the stream over to SDL_ttf.
TTF_Font* OpenFromMemory(const std::vector<uint8_t>& data, int px) {
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  return rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
}

// One box-blur pass of radius r along rows (step 1) or columns (step = width).
void BoxBlur(const uint8_t* src, uint8_t* dst, int count, int length, int lineStep, int step, int r) {
  // A running sum makes the cost independent of r. Samples past the ends count as 0 while the
  // divisor stays, so r = 1 turns 0, 90, 0 into 30, 30, 30. src and dst must not overlap: each
  // sample is read again when it leaves the window.
  const int window = 2 * r + 1;
  for (int line = 0; line < count; ++line) {
    const uint8_t* s = src + static_cast<size_t>(line) * lineStep;
    uint8_t* d = dst + static_cast<size_t>(line) * lineStep;
    int sum = 0;
    for (int i = 0; i <= r && i < length; ++i) sum += s[static_cast<size_t>(i) * step];
    for (int i = 0; i < length; ++i) {
      d[static_cast<size_t>(i) * step] = static_cast<uint8_t>(sum / window);
      int in = i + r + 1, out = i - r;
      if (in < length) sum += s[static_cast<size_t>(in) * step];
      if (out >= 0) sum -= s[static_cast<size_t>(out) * step];
    }
  }
}

}  // namespace

GlyphCache::GlyphCache(const std::vector<std::filesystem::path>& fontFiles, int atlasSide, int maxAtlasSide)
    : m_atlas(atlasSide), m_maxAtlasSide(std::max(maxAtlasSide, atlasSide)) {
  if (TTF_Init() != 0) {
    Log::Error(std::string("UI font: SDL2_ttf does not start: ") + TTF_GetError() + "; text is not drawn");
    return;
  }
  m_ttfStarted = true;
  std::string tried;
  for (const auto& file : fontFiles) {
    if (file.empty()) continue;
    if (!tried.empty()) tried += ", ";
    tried += file.string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::vector<uint8_t> data = ReadAll(file);
    // Opening at 16 pixels only tests that the bytes are a usable font; the probe is closed before
    // the vector is moved.
    TTF_Font* probe = data.empty() ? nullptr : OpenFromMemory(data, 16);
    if (!probe) {
      Log::Error("UI font " + file.string() + ": " + (data.empty() ? "cannot be read" : TTF_GetError()));
      continue;
    }
    TTF_CloseFont(probe);
    m_fontData = std::move(data);
    m_fontFile = file;
    return;
  }
  Log::Error("UI font: none of " + (tried.empty() ? std::string("(no file)") : tried) + " opens; text is not drawn");
}

// Fonts have to be closed while SDL_ttf still runs, and TTF_Quit has to pair with a TTF_Init that
// succeeded.
GlyphCache::~GlyphCache() {
  for (auto& [px, font] : m_fonts) TTF_CloseFont(font);
  m_fonts.clear();
  if (m_ttfStarted) TTF_Quit();
}

int GlyphCache::ClampPixelSize(int px) { return std::clamp(px, 1, kMaxPixelSize); }

// Expects a clamped size. When 32 sizes are open it closes them all before opening another, so a
// returned font must not be held across a call for a different size.
TTF_Font* GlyphCache::FontAt(int px) {
  if (!HasFont()) return nullptr;
  auto it = m_fonts.find(px);
  if (it != m_fonts.end()) return it->second;
  if (m_fonts.size() >= kMaxOpenSizes) {
    for (auto& [size, font] : m_fonts) TTF_CloseFont(font);
    m_fonts.clear();
  }
  TTF_Font* font = OpenFromMemory(m_fontData, px);
  if (!font) return nullptr;  // it opened at 16; a size it refuses draws nothing
  m_fonts.emplace(px, font);
  return font;
}

const FontMetrics* GlyphCache::Metrics(int px) {
  px = ClampPixelSize(px);
  auto it = m_metrics.find(px);
  if (it != m_metrics.end()) return &it->second;
  TTF_Font* font = FontAt(px);
  if (!font) return nullptr;
  FontMetrics m{TTF_FontAscent(font), TTF_FontDescent(font), TTF_FontLineSkip(font)};
  return &m_metrics.emplace(px, m).first->second;
}

// Null means no font, a size that does not open, or a full atlas; only the last sets m_overflowed.
// A blank glyph is a normal result and is remembered.
const GlyphInfo* GlyphCache::Glyph(int px, char32_t codepoint) {
  px = ClampPixelSize(px);
  const uint64_t key = GlyphKey(px, codepoint);
  auto it = m_glyphs.find(key);
  if (it != m_glyphs.end()) return &it->second;
  if (!HasFont()) return nullptr;
  GlyphInfo info;
  if (!Render(px, codepoint, info)) return nullptr;
  return &m_glyphs.emplace(key, info).first->second;
}

int GlyphCache::Kerning(int px, char32_t left, char32_t right) {
  px = ClampPixelSize(px);
  const uint64_t key = PairKey(px, left, right);
  auto it = m_kerning.find(key);
  if (it != m_kerning.end()) return it->second;
  TTF_Font* font = FontAt(px);
  if (!font) return 0;
  int k = TTF_GetFontKerningSizeGlyphs32(font, left, right);
  m_kerning.emplace(key, k);
  return k;
}

bool GlyphCache::Render(int px, char32_t codepoint, GlyphInfo& out) {
  TTF_Font* font = FontAt(px);
  if (!font) return false;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, codepoint, &minx, &maxx, &miny, &maxy, &advance) != 0) advance = 0;
  out.advance = advance;
  ++m_rendered;
  SDL_Surface* surface = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
  if (!surface) return true;  // nothing to show (a blank glyph): the advance is all
  SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) {
    SDL_FreeSurface(surface);
    return true;
  }
  SDL_LockSurface(argb);
  auto alphaAt = [&](int x, int y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    return static_cast<uint8_t>(row[x] >> 24);
  };
  // The ink's box: SDL2_ttf renders the glyph into a line-sized surface.
  int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
  for (int y = 0; y < argb->h; ++y)
    for (int x = 0; x < argb->w; ++x)
      if (alphaAt(x, y) != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  bool fits = true;
  // Without any ink x1 is still -1, so a space keeps its advance and takes no atlas room.
  if (x1 >= x0) {
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // The pen sits right of any part that reaches left of it; the baseline at the ascent
    // when the surface is one line high (else found from the glyph's top).
    const int penX = std::max(0, -minx);
    const int baseline = argb->h == TTF_FontHeight(font) ? TTF_FontAscent(font) : y0 + maxy;
    // Grows with the text: 16 pixels give 24 / 14 = 1, 48 pixels give 56 / 14 = 4 and so a pad of
    // 8.
    const int r = std::max(1, (px + 8) / 14);  // blur radius
    const int pad = 2 * r;               // two passes spread it this far
    const int sw = w + 2 * pad, sh = h + 2 * pad;
    // Two planes of the padded size lie in one buffer. The zero fill is the empty border that the
    // blur spreads into.
    m_scratch.assign(static_cast<size_t>(sw) * sh * 2, 0);
    uint8_t* a = m_scratch.data();
    uint8_t* b = a + static_cast<size_t>(sw) * sh;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a[static_cast<size_t>(y + pad) * sw + x + pad] = alphaAt(x0 + x, y0 + y);
    // If only the second place is missing, the first stays taken until the atlas is reset.
    if (!m_atlas.Allocate(w, h, out.crisp) || !m_atlas.Allocate(sw, sh, out.soft)) {
      fits = false;
    } else {
      // Has to come before the blur, which overwrites a. The source starts inside the border and
      // steps by the padded width.
      m_atlas.Write(out.crisp, a + static_cast<size_t>(pad) * sw + pad, sw);
      for (int pass = 0; pass < 2; ++pass) {
        // Rows go from a to b, then columns from b back to a, so each round ends with its result
        // in a.
        BoxBlur(a, b, sh, sw, sw, 1, r);
        BoxBlur(b, a, sw, sh, 1, sw, r);
      }
      // Thin strokes blur to little: lifted, so the halo reads as a soft dark edge.
      for (size_t i = 0; i < static_cast<size_t>(sw) * sh; ++i) a[i] = static_cast<uint8_t>(std::min(255, a[i] * 2));
      m_atlas.Write(out.soft, a, sw);
      // Offsets run from the pen and baseline to the picture's top left corner, with y pointing
      // down: ink above the baseline gives a negative crispY.
      out.crispX = x0 - penX;
      out.crispY = y0 - baseline;
      out.softX = out.crispX - pad;
      out.softY = out.crispY - pad;
    }
  }
  SDL_UnlockSurface(argb);
  if (argb != surface) SDL_FreeSurface(argb);
  SDL_FreeSurface(surface);
  if (!fits) {
    m_overflowed = true;
    return false;
  }
  return true;
}

// Pointers handed out by Glyph and Metrics are dead after this. Open fonts are kept.
void GlyphCache::StartOver(bool grow) {
  // Sizes come and go with the window's size: what they left behind goes too.
  m_glyphs.clear();
  m_kerning.clear();
  m_metrics.clear();
  m_overflowed = false;
  // At the size limit Grow refuses and changes nothing, so the atlas is cleared at its present
  // size; either way its generation goes up.
  if (!grow || !m_atlas.Grow(m_maxAtlasSide)) m_atlas.Clear();
}

}  // namespace rt::window
