#include "rt/window/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace rt::window {

GlyphAtlas::GlyphAtlas(int side) : m_side(std::max(side, 16)) { Reset(); }

void GlyphAtlas::Reset() {
  m_pixels.assign(static_cast<size_t>(m_side) * m_side, 0);
  for (int y = 0; y < kWhiteSide; ++y)
    std::memset(&m_pixels[static_cast<size_t>(y) * m_side], 0xFF, kWhiteSide);
  // The white block is the first entry of the first shelf.
  m_shelfY = 0;
  m_shelfHeight = kWhiteSide + kPadding;
  m_cursorX = kWhiteSide + kPadding;
  MarkDirty(0, m_side);
}

bool GlyphAtlas::Allocate(int w, int h, AtlasRect& out) {
  if (w <= 0 || h <= 0) {
    out = {0, 0, 0, 0};
    return true;
  }
  const int pw = w + kPadding;
  const int ph = h + kPadding;
  // The open shelf is always the lowest, so it may grow taller; a new one opens below it
  // when the row is full.
  int x = m_cursorX, y = m_shelfY, shelfHeight = m_shelfHeight;
  if (x + pw > m_side) {
    y += shelfHeight;
    shelfHeight = 0;
    x = 0;
  }
  if (pw > m_side || y + ph > m_side) return false;
  m_cursorX = x + pw;
  m_shelfY = y;
  m_shelfHeight = std::max(shelfHeight, ph);
  out = {x, y, w, h};
  return true;
}

void GlyphAtlas::Write(const AtlasRect& at, const uint8_t* src, int pitch) {
  for (int row = 0; row < at.h; ++row)
    std::memcpy(&m_pixels[static_cast<size_t>(at.y + row) * m_side + at.x], src + static_cast<size_t>(row) * pitch,
                static_cast<size_t>(at.w));
  MarkDirty(at.y, at.y + at.h);
}

void GlyphAtlas::Clear() {
  ++m_generation;
  Reset();
}

bool GlyphAtlas::Grow(int maxSide) {
  if (m_side * 2 > maxSide) return false;
  m_side *= 2;
  ++m_generation;
  Reset();
  return true;
}

void GlyphAtlas::MarkDirty(int first, int last) {
  if (m_dirtyFirst == m_dirtyLast) {
    m_dirtyFirst = first;
    m_dirtyLast = last;
  } else {
    m_dirtyFirst = std::min(m_dirtyFirst, first);
    m_dirtyLast = std::max(m_dirtyLast, last);
  }
}

}  // namespace rt::window
