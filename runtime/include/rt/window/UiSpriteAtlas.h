#pragma once
// Shared pages for the UI's sprites, so that sprites between text and panels need no draw
// call of their own. A page is one square RGBA texture (premultiplied, rows top first);
// each sprite sits in a block of its own with its edge texels repeated outward, so linear
// filtering at the sprite's border reads the sprite and never a neighbour. Blocks start and
// end on multiples of kEdge texels, so the first mip levels are clean too: a block's level-l
// copy covers exactly its own texels there. No GL here: the drawer uploads the blocks.

#include <cstdint>
#include <vector>

namespace rt::window {

/// Where a sprite lies: its page and the texels of its picture (the extruded edge around).
struct SpritePlace {
  int page = -1;
  int x = 0, y = 0, w = 0, h = 0;
};

class UiSpriteAtlas {
 public:
  /// A page's side in texels.
  static constexpr int kPageSide = 2048;
  /// Sprites longer than this on a side, or larger than kMaxArea, keep a texture of their
  /// own: the screens' banners and bars are long and thin, and go in.
  static constexpr int kMaxSide = 1536;
  static constexpr int kMaxArea = 1024 * 1024;
  /// Texels of repeated edge around each sprite; blocks are aligned to it.
  static constexpr int kEdge = 4;
  /// Mip levels (0 included) that stay clean inside each block: kEdge texels halve to one.
  static constexpr int kLevels = 3;
  /// Pages at most; a sprite that finds no room keeps a texture of its own.
  static constexpr int kMaxPages = 4;

  explicit UiSpriteAtlas(int pageSide = kPageSide);

  int PageSide() const { return m_side; }
  int Pages() const { return static_cast<int>(m_pages.size()); }
  /// A w × h sprite goes into a page (not too large, at least a texel).
  static bool Suits(int w, int h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && static_cast<long>(w) * h <= kMaxArea;
  }
  /// A place for a w × h sprite, opening a page when none has room; false when it does not
  /// suit or kMaxPages are full (nothing changes then).
  bool Allocate(int w, int h, SpritePlace& out);

  /// The block of a placed sprite at mip level 0: the picture (w × h RGBA, rows top first,
  /// `pitch` bytes apart) with its edges repeated kEdge texels outward and up to the block's
  /// aligned size. `bw × bh` is its size; it goes at BlockX, BlockY of the place.
  static void Block(const uint8_t* rgba, int w, int h, int pitch, std::vector<uint8_t>& out, int& bw, int& bh);
  /// The top left of a place's block in its page.
  static int BlockX(const SpritePlace& p) { return p.x - kEdge; }
  static int BlockY(const SpritePlace& p) { return p.y - kEdge; }
  /// A side rounded up to the block alignment, with the edges on both ends.
  static int BlockSide(int side) { return (side + 2 * kEdge + kEdge - 1) / kEdge * kEdge; }

 private:
  struct Shelf {
    int y = 0, height = 0, cursor = 0;
  };
  struct Page {
    std::vector<Shelf> shelves;
    int top = 0;  // first row below the last shelf
  };
  bool Place(Page& page, int bw, int bh, int& x, int& y) const;
  bool OpenShelf(Page& page, int bw, int bh, int& x, int& y) const;

  int m_side;
  std::vector<Page> m_pages;
};

}  // namespace rt::window
