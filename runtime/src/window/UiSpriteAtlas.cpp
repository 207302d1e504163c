#include "rt/window/UiSpriteAtlas.h"

#include <algorithm>
#include <cstring>

namespace rt::window {

UiSpriteAtlas::UiSpriteAtlas(int pageSide) : m_side(std::max(pageSide / kEdge * kEdge, 4 * kEdge)) {}

bool UiSpriteAtlas::Allocate(int w, int h, SpritePlace& out) {
  if (!Suits(w, h)) return false;
  const int bw = BlockSide(w), bh = BlockSide(h);
  if (bw > m_side || bh > m_side) return false;
  int x = 0, y = 0;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (Place(m_pages[i], bw, bh, x, y)) {
      out = {static_cast<int>(i), x + kEdge, y + kEdge, w, h};
      return true;
    }
  }
  if (static_cast<int>(m_pages.size()) >= kMaxPages) return false;
  m_pages.emplace_back();
  if (!Place(m_pages.back(), bw, bh, x, y)) return false;
  out = {static_cast<int>(m_pages.size()) - 1, x + kEdge, y + kEdge, w, h};
  return true;
}

// Shelves: the first open one that is tall enough without wasting much height, else a new
// shelf below the last.
bool UiSpriteAtlas::Place(Page& page, int bw, int bh, int& x, int& y) const {
  for (Shelf& s : page.shelves) {
    if (s.height < bh || s.height > bh + bh / 2 + kEdge || s.cursor + bw > m_side) continue;
    x = s.cursor;
    y = s.y;
    s.cursor += bw;
    return true;
  }
  return OpenShelf(page, bw, bh, x, y);
}

bool UiSpriteAtlas::OpenShelf(Page& page, int bw, int bh, int& x, int& y) const {
  if (page.top + bh > m_side) {
    // No room for a new shelf: any shelf tall enough takes it.
    for (Shelf& s : page.shelves) {
      if (s.height < bh || s.cursor + bw > m_side) continue;
      x = s.cursor;
      y = s.y;
      s.cursor += bw;
      return true;
    }
    return false;
  }
  page.shelves.push_back({page.top, bh, bw});
  x = 0;
  y = page.top;
  page.top += bh;
  return true;
}

void UiSpriteAtlas::Block(const uint8_t* rgba, int w, int h, int pitch, std::vector<uint8_t>& out, int& bw, int& bh) {
  bw = BlockSide(w);
  bh = BlockSide(h);
  out.resize(static_cast<size_t>(bw) * bh * 4);
  for (int by = 0; by < bh; ++by) {
    const int sy = std::clamp(by - kEdge, 0, h - 1);
    const uint8_t* src = rgba + static_cast<size_t>(sy) * pitch;
    uint8_t* dst = &out[static_cast<size_t>(by) * bw * 4];
    // Left edge, the row, then the right edge and the alignment.
    for (int bx = 0; bx < kEdge; ++bx) std::memcpy(dst + bx * 4, src, 4);
    std::memcpy(dst + kEdge * 4, src, static_cast<size_t>(w) * 4);
    for (int bx = kEdge + w; bx < bw; ++bx) std::memcpy(dst + bx * 4, src + static_cast<size_t>(w - 1) * 4, 4);
  }
}

}  // namespace rt::window
