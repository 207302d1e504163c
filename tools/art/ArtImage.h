#pragma once
// Pictures for the shop's art: float RGBA, premultiplied by alpha so that layering and
// downsampling stay exact, with the signed-distance shapes the sprites are made of.

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace art {

/// A colour premultiplied by its alpha, channels in 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

/// A straight (not premultiplied) colour from "#RRGGBB" and an alpha.
Rgba Hex(const char* hex, float alpha = 1);
/// `c` premultiplied and scaled by `coverage` (a shape's edge).
Rgba Cover(Rgba straight, float coverage);
/// Straight colours mixed: t = 0 gives a, 1 gives b.
Rgba Mix(Rgba a, Rgba b, float t);

class Image {
 public:
  Image() = default;
  Image(int width, int height) : m_w(width), m_h(height), m_px(static_cast<size_t>(width) * height) {}

  int Width() const { return m_w; }
  int Height() const { return m_h; }
  Rgba& At(int x, int y) { return m_px[static_cast<size_t>(y) * m_w + x]; }
  const Rgba& At(int x, int y) const { return m_px[static_cast<size_t>(y) * m_w + x]; }

  /// Lays a premultiplied colour over the pixel.
  void Over(int x, int y, Rgba c);
  /// Lays the whole picture over this one with its top left at (x, y).
  void Over(const Image& top, int x, int y);
  /// The picture shrunk by a whole factor, each pixel the mean of its block.
  Image Shrink(int factor) const;
  /// Alpha of every pixel, blurred by a box of radius r three times (close to a Gaussian).
  std::vector<float> BlurredAlpha(int radius) const;

  /// Writes a PNG with straight alpha (SDL2_image); false with the reason on stderr.
  bool SavePng(const std::string& file) const;
  /// Reads a PNG written by anyone; an empty image when it cannot.
  static Image LoadPng(const std::string& file);
  /// The picture of an SDL surface of any format, which it frees; an empty image when the
  /// surface is null or cannot be converted.
  static Image FromSurface(SDL_Surface* surface);

 private:
  int m_w = 0, m_h = 0;
  std::vector<Rgba> m_px;
};

/// Signed distances in pixels (negative inside) of the shapes the sprites use.
namespace sdf {
/// A rectangle centred on (cx, cy) of half sizes hx, hy with corners rounded by r.
float RoundRect(float x, float y, float cx, float cy, float hx, float hy, float r);
/// A circle.
float Circle(float x, float y, float cx, float cy, float r);
/// A five-pointed star with outer radius r and inner radius ri, one point up.
float Star(float x, float y, float cx, float cy, float r, float ri);
/// A triangle, corners in any order.
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy);
/// Coverage of a pixel by the shape of distance d: 1 inside, 0 outside, a one-pixel ramp.
float Fill(float d);
}  // namespace sdf

}  // namespace art
