#pragma once
// The UI's vertices for one frame and the draw calls they make: quads in drawing order.
// Every quad carries its own rounded-rect shape (half size and corner radius in pixels), so
// plain panels, glyphs and sprites share one shader. The shader reads two textures at once:
// the glyph atlas (glyphs, and the white block that panels sample) and one picture (a
// sprite atlas page, a sprite of its own or a camera's picture). A draw call runs while the
// picture stays the same, so panels and text never split one; only a change of picture does.
// No GL here: the drawer uploads Vertices() and issues Draws().

#include <cstdint>
#include <vector>

#include "rt/math/Math.h"

namespace rt::window {

/// A colour as the vertices carry it (straight alpha).
struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Rgba8&) const = default;
};

/// A colour from 0..1 channels (clamped).
Rgba8 ToRgba8(const Color& c);

struct UiVertex {
  float x, y;    ///< window pixels from the bottom left
  float u, v;    ///< texture coordinates (v = 0 at the image's top row)
  float lx, ly;  ///< the point in the quad's own frame: pixels from its centre
  float hx, hy;  ///< half size of the rounded shape, pixels
  float radius;  ///< its corner radius, pixels
  float source;  ///< 0: the glyph atlas; 1: the draw's picture
  Rgba8 color;
};

/// Where a quad lies: its centre, its own x and y directions (unit) and half sizes, pixels.
struct QuadFrame {
  Vector2 centre{0, 0};
  Vector2 ux{1, 0}, uy{0, 1};
  float hw = 0, hh = 0;

  /// The part of the frame between fractions (x0, y0) and (x1, y1) of its size, from its
  /// bottom left.
  QuadFrame Part(float x0, float y0, float x1, float y1) const;
  /// The point at pixels (x, y) from the frame's top left, x right and y down.
  Vector2 FromTopLeft(float x, float y) const { return centre + ux * (x - hw) + uy * (hh - y); }
};

/// One draw call: `quads` quads from `firstQuad` with one picture texture (0: the quads
/// read only the glyph atlas).
struct UiDraw {
  uint32_t texture = 0;
  uint32_t firstQuad = 0;
  uint32_t quads = 0;
};

class UiBatch {
 public:
  /// Empties the frame (storage is kept for the next).
  void Clear();

  /// A rounded rectangle of one colour (radius in pixels; 0 for square corners), sampling
  /// the glyph atlas at one point (a white texel). Its edge is smoothed over about a pixel.
  void Panel(Vector2 whiteUv, const QuadFrame& f, float radius, Rgba8 color);
  /// A quad of the glyph atlas between uv0 (top left) and uv1 (bottom right), tinted.
  void Glyph(const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color);
  /// A quad of a picture texture between uv0 (top left) and uv1 (bottom right), tinted.
  void Image(uint32_t texture, const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color);
  /// Copies quads [first, first + count) of `from` (another frame's) to the end, each colour's
  /// alpha times `alpha`, each with the picture it had there.
  void Replay(const UiBatch& from, uint32_t first, uint32_t count, float alpha);
  /// Copies quads [first, end) of this frame into `to` (cleared first), for a later Replay.
  void CopyTail(uint32_t first, UiBatch& to) const;

  const std::vector<UiVertex>& Vertices() const { return m_vertices; }
  const std::vector<UiDraw>& Draws() const { return m_draws; }
  uint32_t Quads() const { return static_cast<uint32_t>(m_vertices.size() / 4); }

 private:
  void Add(uint32_t texture);
  void Quad(uint32_t texture, const QuadFrame& f, Vector2 uv0, Vector2 uv1, Rgba8 color);
  uint32_t TextureOfQuad(uint32_t quad, size_t& drawHint) const;

  std::vector<UiVertex> m_vertices;
  std::vector<UiDraw> m_draws;
};

}  // namespace rt::window
