/*
 * Draws a fixed set of sprites pixel by pixel and saves them as PNG files. WriteSprites walks the
 * table from ShopSprites, and DrawSprite picks a drawing routine by the sprite's path. Each
 * routine lays down layers from back to front, so the order of its Paint calls is part of the
 * picture. Shapes are signed distances, negative inside, which Fill turns into coverage.
 * WriteContactSheet draws nothing from that table afresh: it loads the PNG files back from the
 * assets folder, so they must have been written before it runs.
 */
#include "Sprites.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace art {

namespace {

using sdf::Fill;

// Maps v to 0 at e0 and 1 at e1 along the curve 3t² - 2t³, which is flat at both ends so that
// fades show no hard line. Values outside the range are clamped. e0 and e1 must differ, since
// their difference is the divisor. Smooth(0, 9, 4.5) gives t = 0.5 and returns 0.5.
float Smooth(float e0, float e1, float v) {
  const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Paints f(x, y) (a premultiplied colour for the pixel centre) over every pixel.
template <class F>
void Paint(Image& img, F f) {
  // The half-pixel offset samples at pixel centres, so a shape centred on w / 2 comes out the same
  // on its left and right.
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) img.Over(x, y, f(x + 0.5f, y + 0.5f));
}

// A ring of width w just inside the edge of a shape of distance d.
float InnerRing(float d, float w) { return Fill(std::abs(d + w / 2) - w / 2); }

// A soft shadow outside a shape of distance d: full at the edge, gone `soft` pixels out.
float Soft(float d, float soft) { return 1 - Smooth(-soft * 0.5f, soft, d); }

// --- cards ----------------------------------------------------------------------------

struct CardLook {
  const char* top;     // body gradient, top to bottom
  const char* bottom;
  const char* lip;     // the thicker edge below, as of a pressable tile
  const char* border;  // the ring just inside the edge
  const char* glow;    // nullptr: none
  const char* rays;    // nullptr: none
};

// A rounded card filling the sprite but for a margin, with a lip under it and a gloss on
// its upper part.
Image Card(int w, int h, const CardLook& look) {
  Image img(w, h);
  // The margin is the room for what is drawn outside the card. The glow fades to nothing at
  // distance `margin`, which is just where the sprite ends. The plain shadow reaches 9 pixels
  // below the lipless face at its lip of 8 plus 1, then 4 more to fade, and so needs 5.
  const float margin = look.glow ? 9.0f : 5.0f;
  const float lip = 8;
  const float cx = w / 2.0f, hx = w / 2.0f - margin;
  // The face stops `lip` pixels short of the lower margin. A glowing 240 × 300 card has its face
  // from y = 9 to 283, so cy = 146 and hy = 137, and the lip ends at 291.
  const float top = margin, bottom = h - margin - lip;
  const float cy = (top + bottom) / 2, hy = (bottom - top) / 2;
  const float r = 28;
  const Rgba ink = Hex("#14233F");
  if (look.glow) {
    const Rgba glow = Hex(look.glow);
    Paint(img, [&](float x, float y) {
      // This shape covers face and lip together: moving the centre down by lip / 2 and adding as
      // much to the half height keeps the top edge in place.
      const float d = sdf::RoundRect(x, y, cx, cy + lip / 2, hx, hy + lip / 2, r);
      return Cover(glow, 0.75f * (1 - Smooth(0, margin, d)));
    });
  } else {
    // With soft = 4 the shadow is full 2 pixels inside its shape, about 0.74 on the edge and zero
    // 4 pixels outside.
    Paint(img, [&](float x, float y) {
      return Cover(ink, 0.22f * Soft(sdf::RoundRect(x, y, cx, cy + lip + 1, hx, hy, r), 4));
    });
  }
  const Rgba lipColour = Hex(look.lip), topColour = Hex(look.top), bottomColour = Hex(look.bottom);
  const Rgba border = Hex(look.border), white = Hex("#FFFFFF");
  // The lip is the whole face shape moved down by 8 pixels. It has to be painted before the face,
  // which then hides all but the strip below.
  Paint(img, [&](float x, float y) { return Cover(lipColour, Fill(sdf::RoundRect(x, y, cx, cy + lip, hx, hy, r))); });
  Paint(img, [&](float x, float y) {
    const float d = sdf::RoundRect(x, y, cx, cy, hx, hy, r);
    return Cover(Mix(topColour, bottomColour, (y - top) / (bottom - top)), Fill(d));
  });
  // Gloss: a soft light band over the top third.
  Paint(img, [&](float x, float y) {
    const float d = sdf::RoundRect(x, y, cx, cy, hx - 6, hy - 6, r - 6);
    // hy is half the height, so the fade runs from 2.5% to 37.5% of the way down the face: about y
    // = 16 to 112 on the glowing 240 × 300 card.
    const float band = 1 - Smooth(top + 0.05f * hy, top + 0.75f * hy, y);
    return Cover(white, 0.35f * band * Fill(d));
  });
  if (look.rays) {
    // Soft rays from behind where the icon stands, as on a prize.
    const Rgba rays = Hex(look.rays);
    const float ox = cx, oy = top + 0.42f * (bottom - top);
    Paint(img, [&](float x, float y) {
      const float d = sdf::RoundRect(x, y, cx, cy, hx - 4, hy - 4, r - 4);
      // The cosine of 12 times the angle peaks every 30 degrees, which gives twelve rays. The
      // factor must stay a whole number, or a seam would show on the left where atan2 jumps from π
      // to -π.
      const float ang = std::atan2(y - oy, x - ox);
      const float stripe = Smooth(0.1f, 0.5f, std::cos(ang * 12) * 0.5f + 0.5f);
      // Rays are at full strength within 10 pixels of their origin and gone at 1.25 times the half
      // width, 138.75 pixels for hx = 111.
      const float fade = 1 - Smooth(10, hx * 1.25f, std::hypot(x - ox, y - oy));
      return Cover(rays, 0.4f * stripe * fade * Fill(d));
    });
  }
  // The border goes on last, over face and gloss. Its ring lies wholly inside the edge, so the
  // outline of the card does not grow.
  Paint(img, [&](float x, float y) { return Cover(border, InnerRing(sdf::RoundRect(x, y, cx, cy, hx, hy, r), 4)); });
  return img;
}

// --- video mark (the coin is drawn by tools/make_ui_content) ---------------------------

Image VideoMark(int w, int h) {
  Image img(w, h);
  const float cx = w / 2.0f, cy = h / 2.0f - 1, hx = w / 2.0f - 6, hy = h * 0.33f, r = 13;
  const Rgba ink = Hex("#14233F");
  Paint(img, [&](float x, float y) { return Cover(ink, 0.28f * Soft(sdf::RoundRect(x, y, cx, cy + 4, hx, hy, r), 3)); });
  // The film: a magenta body with darker strips at top and bottom and their holes.
  const Rgba top = Hex("#FF6F9C"), bottom = Hex("#E0205A"), strip = Hex("#9E1242"), edge = Hex("#7A0C31");
  const float stripH = hy * 0.34f;
  Paint(img, [&](float x, float y) {
    const float d = sdf::RoundRect(x, y, cx, cy, hx, hy, r);
    Rgba c = Mix(top, bottom, (y - (cy - hy)) / (2 * hy));
    const bool inStrip = y < cy - hy + stripH || y > cy + hy - stripH;
    // The strip colour replaces the gradient before the edge ring is mixed in, so the dark rim
    // runs unbroken round body and strips.
    if (inStrip) c = strip;
    c = Mix(c, edge, InnerRing(d, 2.5f));
    return Cover(c, Fill(d));
  });
  const Rgba hole = Hex("#FFD6E4");
  const int holes = 6;
  Paint(img, [&](float x, float y) {
    // The smallest distance to any hole is the distance to all of them together, so one Fill
    // covers the twelve holes.
    float best = 1e9f;
    for (int i = 0; i < holes; ++i) {
      // Adding 0.5 centres each hole in its sixth of the film. At width 96 the sixths are 14
      // pixels wide and the holes sit at x = 13, 27 and so on to 83.
      const float hxp = cx - hx + (i + 0.5f) * (2 * hx) / holes;
      for (float hyp : {cy - hy + stripH / 2 + 0.5f, cy + hy - stripH / 2 - 0.5f})
        best = std::min(best, sdf::RoundRect(x, y, hxp, hyp, 3.2f, stripH * 0.26f, 1.5f));
    }
    return Cover(hole, Fill(best));
  });
  // The play mark: a white triangle with rounded corners and a soft shade.
  const float tr = hy * 0.55f;
  const float ax = cx - tr * 0.55f, ay = cy - tr, bx = ax, by = cy + tr, px = cx + tr * 0.95f, py = cy;
  const Rgba white = Hex("#FFFFFF");
  Paint(img, [&](float x, float y) {
    // Subtracting 3 from the distance grows the triangle by 3 pixels and rounds its corners; the
    // corners are pulled in beforehand to make up for part of that. Sampling at y - 2 puts the
    // shade 2 pixels lower than the mark.
    return Cover(edge, 0.45f * Fill(sdf::Triangle(x, y - 2, ax, ay + 3, bx, by - 3, px - 3, py) - 3));
  });
  Paint(img, [&](float x, float y) { return Cover(white, Fill(sdf::Triangle(x, y, ax, ay + 3, bx, by - 3, px - 3, py) - 3)); });
  // Gloss over the upper half of the film.
  Paint(img, [&](float x, float y) {
    const float d = sdf::RoundRect(x, y, cx, cy - hy * 0.5f, hx - 3, hy * 0.5f - 3, r - 3);
    return Cover(white, 0.18f * Fill(d));
  });
  return img;
}

// --- word badges ------------------------------------------------------------------------

struct BadgeLook {
  const char* word;
  const char* top;
  const char* bottom;
  const char* lip;
  const char* outline;  // round the letters
};

// Owns an open font and closes it on leaving scope, also when an exception passes through. Copying
// is barred because two owners would close the same font. SDL_ttf must be started before one is
// made.
struct Font {
  TTF_Font* font = nullptr;
  Font(const std::filesystem::path& file, int size) : font(TTF_OpenFont(file.string().c_str(), size)) {
    if (font == nullptr) throw std::runtime_error("cannot open the font " + file.string() + ": " + TTF_GetError());
  }
  ~Font() { TTF_CloseFont(font); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
};

// The word in white over an outline of `outline` pixels, cropped to the text's own box.
Image Word(const std::filesystem::path& fontFile, const char* word, int maxWidth, int maxHeight, const Rgba& outlineColour,
           int outline) {
  int size = maxHeight;
  for (;; --size) {
    Font probe(fontFile, size);
    int tw = 0, th = 0;
    TTF_SizeUTF8(probe.font, word, &tw, &th);
    // Tries sizes downwards until the text with its outline on both sides fits the width and the
    // ascent fits the height. Size 8 is taken even if it does not fit, so the loop ends. A 240 ×
    // 80 badge allows 196 × 40, leaving 190 for the text itself.
    if ((tw + 2 * outline <= maxWidth && TTF_FontAscent(probe.font) <= maxHeight) || size <= 8) break;
  }
  Font font(fontFile, size);
  const auto u8 = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  TTF_SetFontOutline(font.font, outline);
  SDL_Surface* back = TTF_RenderUTF8_Blended(font.font, word, SDL_Color{u8(outlineColour.r), u8(outlineColour.g), u8(outlineColour.b), 255});
  TTF_SetFontOutline(font.font, 0);
  SDL_Surface* front = TTF_RenderUTF8_Blended(font.font, word, SDL_Color{255, 255, 255, 255});
  Image out = Image::FromSurface(back);
  const Image letters = Image::FromSurface(front);
  if (out.Width() == 0 || letters.Width() == 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  // The outlined text is larger by `outline` on every side, so the white letters shift by that
  // much to sit in its middle.
  out.Over(letters, outline, outline);
  // Crop to the inked rows: the font's line box carries room for accents and descenders.
  int y0 = out.Height(), y1 = -1;
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x)
      if (out.At(x, y).a > 0.02f) {
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  // y0 and y1 start crossed over, so a picture with no visible pixel ends up here and is returned
  // uncropped.
  if (y1 < y0) return out;
  Image cropped(out.Width(), y1 - y0 + 1);
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < out.Width(); ++x) cropped.At(x, y - y0) = out.At(x, y);
  return cropped;
}

Image Badge(int w, int h, const BadgeLook& look, const std::filesystem::path& fontFile) {
  Image img(w, h);
  const float lip = 6, margin = 4;
  const float cx = w / 2.0f, hx = w / 2.0f - margin;
  const float top = margin, bottom = h - margin - lip;
  // A radius equal to the half height makes the ends full half circles.
  const float cy = (top + bottom) / 2, hy = (bottom - top) / 2, r = hy;
  const Rgba ink = Hex("#14233F");
  Paint(img, [&](float x, float y) { return Cover(ink, 0.25f * Soft(sdf::RoundRect(x, y, cx, cy + lip + 1, hx, hy, r), 3)); });
  const Rgba lipColour = Hex(look.lip), topColour = Hex(look.top), bottomColour = Hex(look.bottom), white = Hex("#FFFFFF");
  const Rgba outline = Hex(look.outline);
  Paint(img, [&](float x, float y) { return Cover(lipColour, Fill(sdf::RoundRect(x, y, cx, cy + lip, hx, hy, r))); });
  Paint(img, [&](float x, float y) {
    const float d = sdf::RoundRect(x, y, cx, cy, hx, hy, r);
    const Rgba c = Mix(Mix(topColour, bottomColour, (y - top) / (2 * hy)), white, 0.85f * InnerRing(d, 3));
    return Cover(c, Fill(d));
  });
  // Gloss: the upper half of an inset pill.
  Paint(img, [&](float x, float y) {
    const float d = sdf::RoundRect(x, y, cx, cy - hy * 0.42f, hx - 10, hy * 0.42f, hy * 0.42f);
    return Cover(white, 0.3f * Fill(d));
  });
  const int outlinePx = 3;
  const Image word = Word(fontFile, look.word, static_cast<int>(2 * hx) - 36, static_cast<int>(2 * hy * 0.62f), outline, outlinePx);
  const int wx = static_cast<int>(std::lround(cx - word.Width() / 2.0f));
  // Centred on the face rather than the sprite, since the lip below would otherwise pull the word
  // down.
  const int wy = static_cast<int>(std::lround(cy - word.Height() / 2.0f));
  // A drop of the outline colour under the letters, then the letters.
  Image drop(word.Width(), word.Height());
  for (int y = 0; y < word.Height(); ++y)
    for (int x = 0; x < word.Width(); ++x) drop.At(x, y) = Cover(outline, 0.6f * word.At(x, y).a);
  img.Over(drop, wx, wy + 2);
  img.Over(word, wx, wy);
  return img;
}

// --- contact sheet ------------------------------------------------------------------------

// The picture resized by area sampling (shrinking) or nearest pixels (growing).
Image Resized(const Image& src, int w, int h) {
  Image out(w, h);
  const float sx = static_cast<float>(src.Width()) / w, sy = static_cast<float>(src.Height()) / h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Each target pixel averages a box of whole source pixels: going from 96 to 48, column 5
      // takes columns 10 and 11. When growing, the box could be empty, so it is held to at least
      // one pixel.
      const int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
      const int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      Rgba s;
      int n = 0;
      for (int j = y0; j < std::min(y1, src.Height()); ++j)
        for (int i = x0; i < std::min(x1, src.Width()); ++i, ++n) {
          const Rgba& p = src.At(i, j);
          s = {s.r + p.r, s.g + p.g, s.b + p.b, s.a + p.a};
        }
      // An empty source picture leaves n at 0, and the pixel is then left untouched instead of
      // divided by zero.
      if (n > 0) out.At(x, y) = {s.r / n, s.g / n, s.b / n, s.a / n};
    }
  return out;
}

}  // namespace

// A new entry also needs a branch in DrawSprite, which throws for a path it does not know. The
// order here is the order along the foot of the contact sheet.
const std::vector<ShopSprite>& ShopSprites() {
  static const std::vector<ShopSprite> kSprites = {
      {"UI/Movie_ICON", 96, 96},     {"UI/Font/Use", 240, 80},
      {"UI/Font/Unlock", 240, 80},   {"UI/Show_choice", 240, 300},  {"UI/Show_Nochoice", 240, 300},
  };
  return kSprites;
}

Image DrawSprite(const ShopSprite& sprite, const std::filesystem::path& fontFile) {
  const std::string path = sprite.path;
  if (path == "UI/Movie_ICON") return VideoMark(sprite.width, sprite.height);
  if (path == "UI/Font/Use")
    return Badge(sprite.width, sprite.height, {"IN USE", "#8BEA5C", "#2FB344", "#1E8A34", "#17642A"}, fontFile);
  if (path == "UI/Font/Unlock")
    return Badge(sprite.width, sprite.height, {"OWNED", "#6FD3FF", "#1E88E5", "#1565C0", "#0D3C8C"}, fontFile);
  if (path == "UI/Show_choice")
    return Card(sprite.width, sprite.height, {"#FFF6C2", "#FFC53D", "#E08A00", "#FFFFFF", "#FFD23F", "#FFFFFF"});
  if (path == "UI/Show_Nochoice")
    return Card(sprite.width, sprite.height, {"#FFFFFF", "#DCE6F4", "#A9BCD6", "#C5D3E6", nullptr, nullptr});
  throw std::runtime_error("no drawing for " + path);
}

int WriteSprites(const std::filesystem::path& assets, const std::filesystem::path& fontFile) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
  int failed = 0;
  for (const ShopSprite& sprite : ShopSprites()) {
    const std::filesystem::path file = assets / (std::string(sprite.path) + ".png");
    std::filesystem::create_directories(file.parent_path());
    // A failed save is counted and the loop goes on, while an exception from drawing, such as a
    // missing font, ends the whole run.
    if (DrawSprite(sprite, fontFile).SavePng(file.string())) {
      std::printf("wrote %s\n", file.string().c_str());
    } else {
      ++failed;
    }
  }
  return failed;
}

bool WriteContactSheet(const std::filesystem::path& assets, const std::vector<std::string>& icons,
                       const std::filesystem::path& file) {
  const auto load = [&](const std::string& path) { return Image::LoadPng((assets / (path + ".png")).string()); };
  // Cells at the canvas's 225 × 280, four a row, as the shop lays them out.
  constexpr int kCellW = 225, kCellH = 280, kGap = 16, kColumns = 4;
  // Rounds up to whole rows: 5 icons give (5 + 3) / 4 = 2.
  const int rows = static_cast<int>((icons.size() + kColumns - 1) / kColumns);
  Image sheet(kColumns * (kCellW + kGap) + kGap, rows * (kCellH + kGap) + kGap + 130);
  Paint(sheet, [&](float, float y) { return Hex(y < sheet.Height() - 130 ? "#6C8FD8" : "#2E3A59"); });
  const Image choice = Resized(load("UI/Show_choice"), kCellW, kCellH);
  const Image plain = Resized(load("UI/Show_Nochoice"), kCellW, kCellH);
  const Image coin = Resized(load("UI/Shop_Gold"), 48, 48), movie = Resized(load("UI/Movie_ICON"), 48, 48);
  const Image use = Resized(load("UI/Font/Use"), 150, 50), owned = Resized(load("UI/Font/Unlock"), 150, 50);
  for (size_t i = 0; i < icons.size(); ++i) {
    const int x = kGap + static_cast<int>(i % kColumns) * (kCellW + kGap);
    const int y = kGap + static_cast<int>(i / kColumns) * (kCellH + kGap);
    sheet.Over(i == 0 ? choice : plain, x, y);
    const Image icon = load(icons[i]);
    if (icon.Width() > 0) sheet.Over(Resized(icon, 190, 190), x + (kCellW - 190) / 2, y + 14);
    // The lower badge as a cell shows it: equipped, owned, or a price.
    if (i == 0) {
      sheet.Over(use, x + (kCellW - 150) / 2, y + 205);
    } else if (i % 3 == 1) {
      // The badge depends on position alone, to show each state: cells 1, 4, 7 are owned, 2, 5, 8
      // carry the coin and 3, 6, 9 the video mark.
      sheet.Over(owned, x + (kCellW - 150) / 2, y + 205);
    } else {
      sheet.Over(i % 3 == 2 ? coin : movie, x + 50, y + 208);
    }
  }
  int x = kGap;
  for (const ShopSprite& sprite : ShopSprites()) {
    const Image s = load(sprite.path);
    if (s.Width() == 0) continue;
    // Only shrinks: a 300 pixel card is scaled to about 110 to fit the 130 pixel band, while an 80
    // pixel badge keeps its size.
    const float k = std::min(1.0f, 110.0f / s.Height());
    const Image r = Resized(s, static_cast<int>(s.Width() * k), static_cast<int>(s.Height() * k));
    sheet.Over(r, x, sheet.Height() - 120);
    x += r.Width() + kGap;
  }
  return sheet.SavePng(file.string());
}

}  // namespace art
