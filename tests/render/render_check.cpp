// Looks at a screenshot of the game for what must be there, without a pixel-exact golden:
//   render_check KIND FILE.png      KIND: start, run, victory, retry, settings or waiting
// Prints what it measured; exits 1 when a check fails. Regions are fractions of the picture
// (x from the left, y from the top), taken from the shipped canvas layout at 9:16. The
// pictures of the screens are looked for by colours of their own: an image whose sprite
// is missing is drawn as a plain white panel, which none of these tests takes.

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
// The red of the retry ribbon and of the dial's x5 sector.
bool TitleRed(Rgb c) { return c.r > 180 && c.g < 0.45 * c.r && c.b < 0.45 * c.r; }
// The pictures' dark outline and the badges' navy (#1B2A3A); the sky and the road have none.
bool Dark(Rgb c) { return c.Max() < 75; }
bool Teal(Rgb c) { return c.g > 120 && c.b > 120 && c.r < 0.6 * c.g; }  // the settings gear's button
bool Purple(Rgb c) { return c.b > 150 && c.r > 0.45 * c.b && c.g < 0.7 * c.b && c.g < 0.85 * c.r; }
bool Orange(Rgb c) { return c.r > 200 && c.g > 90 && c.g < 0.8 * c.r && c.b < 90; }
bool Light(Rgb c) { return c.Min() > 195; }
// The dial's x5 sector, light to deep red (its orange neighbours have far less blue).
bool SectorRed(Rgb c) { return c.r > 180 && c.g < 0.6 * c.r && c.b > 0.25 * c.r && c.b < 0.6 * c.r; }
// The blue of the hint hand's cuff and the settings icons (not the pale sky).
bool DeepBlue(Rgb c) { return c.b > 150 && c.r < 0.45 * c.b; }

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
    std::fprintf(stderr, "usage: render_check start|run|victory|retry|settings|waiting FILE.png\n");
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
    AtLeast("the start button", Share(pic, 0.3, 0.79, 0.7, 0.85, ButtonGreen), 0.3);
    AtLeast("\"START\" text on its button", Share(pic, 0.3, 0.79, 0.7, 0.85, White), 0.05);
    AtLeast("logo: its yellow word", Share(pic, 0.25, 0.22, 0.7, 0.29, Gold), 0.1);
    AtLeast("logo: its outline", Share(pic, 0.25, 0.22, 0.8, 0.37, Dark), 0.08);
    AtLeast("level badge", Share(pic, 0.38, 0.415, 0.62, 0.45, Dark), 0.3);
    AtLeast("level badge: its number", Share(pic, 0.55, 0.42, 0.62, 0.445, Gold), 0.05);
    AtLeast("settings gear button", Share(pic, 0.06, 0.035, 0.13, 0.07, Teal), 0.15);
    AtLeast("skins button", Share(pic, 0.86, 0.1, 0.94, 0.145, Purple), 0.15);
    AtLeast("coin of the gold counter", Share(pic, 0.66, 0.03, 0.72, 0.06, Gold), 0.3);
    AtLeast("hint: the hand's cuff", Share(pic, 0.2, 0.935, 0.26, 0.952, DeepBlue), 0.1);
  } else if (kind == "run") {
    AtLeast("road in the lower middle", Share(pic, 0.35, 0.6, 0.65, 0.9, RoadLike), 0.3);
    Character(pic, 0.2, 0.6, 0.6, 0.8);
    AtLeast("level badge in the HUD", Share(pic, 0.05, 0.028, 0.28, 0.062, Dark), 0.3);
    AtLeast("\"LEVEL\" on it", Share(pic, 0.05, 0.028, 0.2, 0.062, White), 0.05);
    AtLeast("coin of the gold counter", Share(pic, 0.66, 0.03, 0.72, 0.06, Gold), 0.3);
    AtLeast("progress track or its fill", Share(pic, 0.25, 0.093, 0.75, 0.105, [](Rgb c) { return Dark(c) || Gold(c); }), 0.7);
    AtLeast("progress start mark", Share(pic, 0.155, 0.092, 0.19, 0.108, ButtonGreen), 0.06);
    AtLeast("progress finish mark", Share(pic, 0.805, 0.092, 0.845, 0.108, [](Rgb c) { return Gold(c) || Dark(c); }), 0.3);
  } else if (kind == "victory") {
    AtLeast("the title's ribbon", Share(pic, 0.2, 0.1, 0.8, 0.165, Gold), 0.3);
    AtLeast("\"STAGE CLEAR\" on it", Share(pic, 0.2, 0.1, 0.8, 0.165, White), 0.05);
    AtLeast("coin beside the gold", Share(pic, 0.32, 0.255, 0.38, 0.29, Gold), 0.3);
    AtLeast("dial: the x5 sector", Share(pic, 0.47, 0.335, 0.53, 0.37, SectorRed), 0.3);
    AtLeast("dial: the x3 sectors", Share(pic, 0.27, 0.385, 0.32, 0.41, Purple), 0.3);
    AtLeast("dial: its arrow's hub", Share(pic, 0.485, 0.48, 0.515, 0.495, Gold), 0.3);
    AtLeast("the bonus button", Share(pic, 0.4, 0.755, 0.7, 0.795, Orange), 0.12);
    AtLeast("the next button", Share(pic, 0.35, 0.865, 0.65, 0.905, ButtonGreen), 0.1);
    AtLeast("\"NEXT\" text on its button", Share(pic, 0.35, 0.865, 0.65, 0.905, White), 0.04);
  } else if (kind == "retry") {
    AtLeast("the title's ribbon", Share(pic, 0.2, 0.1, 0.8, 0.165, TitleRed), 0.3);
    AtLeast("\"TRY AGAIN\" on it", Share(pic, 0.2, 0.1, 0.8, 0.165, White), 0.05);
    AtLeast("the retry button", Share(pic, 0.35, 0.865, 0.65, 0.905, ButtonGreen), 0.1);
    AtLeast("\"RETRY\" text on its button", Share(pic, 0.35, 0.865, 0.65, 0.905, White), 0.04);
  } else if (kind == "settings") {
    // The panel is opaque: the character standing behind it does not show through.
    AtLeast("the panel's rows", Share(pic, 0.36, 0.54, 0.58, 0.72, Light), 0.5);
    Below("character through the panel", Share(pic, 0.36, 0.54, 0.58, 0.72, Shirt), 0.002);
    AtLeast("music switch, on", Share(pic, 0.62, 0.555, 0.71, 0.575, ButtonGreen), 0.2);
    AtLeast("a row's icon", Share(pic, 0.28, 0.55, 0.34, 0.58, DeepBlue), 0.2);
    AtLeast("a row's word", Share(pic, 0.37, 0.555, 0.52, 0.575, Dark), 0.05);
    AtLeast("the stage's level badge above it", Share(pic, 0.38, 0.415, 0.62, 0.45, Dark), 0.3);
  } else if (kind == "waiting") {
    AtLeast("the card's header", Share(pic, 0.2, 0.37, 0.8, 0.415, Orange), 0.2);
    AtLeast("the spinner", Share(pic, 0.44, 0.44, 0.56, 0.5, Gold), 0.03);
    AtLeast("the card's face", Share(pic, 0.2, 0.52, 0.8, 0.6, Light), 0.5);
  } else {
    std::fprintf(stderr, "render_check: unknown kind %s\n", kind.c_str());
    return 64;
  }
  SDL_FreeSurface(pic.s);
  return failures == 0 ? 0 : 1;
}
