#pragma once
// One square coverage image (8 bits a texel) that holds every glyph the UI has drawn, packed
// in shelves, plus a small white block that plain panels sample: so glyphs and panels share
// one texture and one draw call. No GL here: the drawer uploads the rows that changed.
// When a glyph no longer fits, the owner clears the atlas and fills it again.

#include <cstdint>
#include <vector>

namespace rt::window {

/// A place in the atlas, in texels from the top left.
struct AtlasRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class GlyphAtlas {
 public:
  /// Texels left free around every entry, so that filtering never reads a neighbour.
  static constexpr int kPadding = 1;
  /// The white block's side (at the top left corner).
  static constexpr int kWhiteSide = 4;

  /// An empty atlas of side × side texels (side at least 16).
  explicit GlyphAtlas(int side);

  int Side() const { return m_side; }
  /// Row-major coverage, Side() × Side() bytes.
  const std::vector<uint8_t>& Pixels() const { return m_pixels; }

  /// Room for a w × h entry, or false when it does not fit (nothing changes then).
  bool Allocate(int w, int h, AtlasRect& out);
  /// Copies coverage rows into an allocated place (`pitch` bytes between source rows).
  void Write(const AtlasRect& at, const uint8_t* src, int pitch);
  /// Forgets every entry (the white block stays); the next upload sends everything.
  void Clear();
  /// Doubles the side (at most to `maxSide`), forgetting every entry; false at the limit.
  bool Grow(int maxSide);

  /// Counts the clears and growths: entries found before a change of this are gone.
  uint32_t Generation() const { return m_generation; }

  /// Rows [first, last) changed since the last MarkUploaded; empty when first == last.
  int DirtyFirst() const { return m_dirtyFirst; }
  int DirtyLast() const { return m_dirtyLast; }
  void MarkUploaded() { m_dirtyFirst = m_dirtyLast = 0; }

  /// Texture coordinates (0..1) of the white block's centre.
  float WhiteU() const { return (kWhiteSide * 0.5f) / static_cast<float>(m_side); }
  float WhiteV() const { return WhiteU(); }

 private:
  void Reset();
  void MarkDirty(int first, int last);

  int m_side;
  std::vector<uint8_t> m_pixels;
  // Shelf packing: rows of entries; a new shelf opens below the last one.
  int m_shelfY = 0;       // top of the open shelf
  int m_shelfHeight = 0;  // its height so far
  int m_cursorX = 0;      // next free column on it
  uint32_t m_generation = 0;
  int m_dirtyFirst = 0;
  int m_dirtyLast = 0;
};

}  // namespace rt::window
