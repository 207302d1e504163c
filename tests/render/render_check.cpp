// Looks at a screenshot of the game for what must be there, without a pixel-exact golden:
//   render_check KIND FILE.png      KIND: start, run, victory or retry
// Prints what it measured; exits 1 when a check fails. Regions are fractions of the picture
// (x from the left, y from the top), taken from the shipped canvas layout.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

struct Rgb {
  int r, g, b;
  int Max() const { return std::max({r, g, b}); }
  int Min() const { return std::min({r, g, b}); }
};

struct Picture {
  SDL_Surface* s = nullptr;
  int w = 0, h = 0;
  Rgb At(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }
};

// The share of pixels in the region (fractions) that pass the test.
template <class Test>
double Share(const Picture& pic, double x0, double y0, double x1, double y1, Test test) {
  int ax = static_cast<int>(x0 * pic.w), bx = static_cast<int>(x1 * pic.w);
  int ay = static_cast<int>(y0 * pic.h), by = static_cast<int>(y1 * pic.h);
  long hit = 0, all = 0;
  for (int y = ay; y < by; ++y)
    for (int x = ax; x < bx; ++x, ++all)
      if (test(pic.At(x, y))) ++hit;
  return all > 0 ? static_cast<double>(hit) / static_cast<double>(all) : 0.0;
}

// Nearly grey and not dark: the road's asphalt top (the sky is a saturated blue, the UI veils dark).
bool RoadLike(Rgb c) { return c.Min() > 60 && c.Max() - c.Min() < 60; }
// The character's shirt and cap (#FF5A36) and its legs (#1E88E5), shaded. The shirt's
// colour alone also passes for barriers and spikes (and the head's for gold), so the
// character counts as drawn only with both, where it stands.
bool Shirt(Rgb c) { return c.r > 150 && c.g < 0.6 * c.r && c.b < 0.5 * c.r; }
bool Legs(Rgb c) { return c.b > 140 && c.r < 0.35 * c.b && c.g > 0.45 * c.b && c.g < 0.8 * c.b; }
bool White(Rgb c) { return c.Min() > 225; }
// The green of the start and next buttons (#2ECC71).
bool ButtonGreen(Rgb c) { return c.g > 150 && c.r < 0.45 * c.g && c.b < 0.75 * c.g; }
bool Gold(Rgb c) { return c.r > 200 && c.g > 160 && c.g < 235 && c.b < 90; }
// The retry screen's title (#E74C3C).
bool TitleRed(Rgb c) { return c.r > 180 && c.g < 0.45 * c.r && c.b < 0.45 * c.r; }

int failures = 0;
void Report(bool ok, const char* what, double value, const char* relation, double bound) {
  std::printf("  %-44s %.4f (wanted %s %.4f) %s\n", what, value, relation, bound, ok ? "ok" : "FAILED");
  if (!ok) ++failures;
}
void AtLeast(const char* what, double value, double bound) { Report(value >= bound, what, value, ">=", bound); }
void Below(const char* what, double value, double bound) { Report(value < bound, what, value, "<", bound); }
void Character(const Picture& pic, double x0, double y0, double x1, double y1) {
  AtLeast("character: shirt and cap", Share(pic, x0, y0, x1, y1, Shirt), 0.015);
  AtLeast("character: legs", Share(pic, x0, y0, x1, y1, Legs), 0.015);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_check start|run|victory|retry FILE.png\n");
    return 64;
  }
  std::string kind = argv[1];
  SDL_Surface* loaded = IMG_Load(argv[2]);
  if (loaded == nullptr) {
    std::fprintf(stderr, "render_check: cannot read %s: %s\n", argv[2], IMG_GetError());
    return 1;
  }
  Picture pic;
  pic.s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  pic.w = pic.s->w;
  pic.h = pic.s->h;
  std::printf("%s: %s (%dx%d)\n", kind.c_str(), argv[2], pic.w, pic.h);

  // Not blank: many colours, none of them most of the picture.
  std::set<int> colours;
  for (int y = 0; y < pic.h; y += 3)
    for (int x = 0; x < pic.w; x += 3) {
      Rgb c = pic.At(x, y);
      colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    }
  // A blank or flat frame has a handful; a drawn one some hundreds (the retry screen's veil
  // keeps it near 200, too near for a bound that other renderers must meet).
  AtLeast("distinct colours (5 bits a channel)", static_cast<double>(colours.size()), 100);
  Rgb corner = pic.At(pic.w / 2, pic.h / 20);
  double same = Share(pic, 0, 0, 1, 1, [&](Rgb c) {
    return std::abs(c.r - corner.r) + std::abs(c.g - corner.g) + std::abs(c.b - corner.b) < 12;
  });
  Below("share of the colour at the top", same, 0.8);

  if (kind == "start") {
    // The road runs from the bottom into the distance through the middle of the picture.
    AtLeast("road in the lower middle", Share(pic, 0.35, 0.55, 0.65, 0.68, RoadLike), 0.3);
    Character(pic, 0.2, 0.6, 0.5, 0.8);  // left of the middle, above the start button
    AtLeast("the start button", Share(pic, 0.3, 0.8, 0.7, 0.88, ButtonGreen), 0.3);
    AtLeast("\"START\" text on its button", Share(pic, 0.3, 0.8, 0.7, 0.88, White), 0.05);
    AtLeast("stage number at the top", Share(pic, 0.35, 0.14, 0.65, 0.25, White), 0.03);
  } else if (kind == "run") {
    AtLeast("road in the lower middle", Share(pic, 0.35, 0.6, 0.65, 0.9, RoadLike), 0.3);
    Character(pic, 0.2, 0.6, 0.6, 0.8);
    AtLeast("stage number in the HUD", Share(pic, 0.4, 0.02, 0.6, 0.075, White), 0.015);
    AtLeast("gold count in the HUD", Share(pic, 0.7, 0.015, 0.97, 0.07, Gold), 0.03);
  } else if (kind == "victory") {
    AtLeast("\"STAGE CLEAR\" title", Share(pic, 0.1, 0.16, 0.9, 0.23, Gold), 0.04);
    AtLeast("the next button", Share(pic, 0.35, 0.77, 0.65, 0.83, ButtonGreen), 0.3);
    AtLeast("\"NEXT\" text on its button", Share(pic, 0.35, 0.77, 0.65, 0.83, White), 0.04);
  } else if (kind == "retry") {
    AtLeast("\"TRY AGAIN\" title", Share(pic, 0.1, 0.16, 0.9, 0.23, TitleRed), 0.04);
    AtLeast("the retry button", Share(pic, 0.35, 0.77, 0.65, 0.83, ButtonGreen), 0.3);
    AtLeast("\"RETRY\" text on its button", Share(pic, 0.35, 0.77, 0.65, 0.83, White), 0.04);
  } else {
    std::fprintf(stderr, "render_check: unknown kind %s\n", kind.c_str());
    return 64;
  }
  SDL_FreeSurface(pic.s);
  return failures == 0 ? 0 : 1;
}
