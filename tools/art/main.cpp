// shop_art: draws the shop's skin icons from the skin models and the shop's sprites
// (docs/content.md, "Skins, icons and shop sprites"). tools/make_shop_content runs it after
// the model generator.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "Icons.h"
#include "Sprites.h"

namespace {

constexpr const char* kUsage =
    "usage: shop_art [--icons | --sprites] [--assets DIR] [--list FILE] [--font FILE] [--sheet FILE]\n"
    "  --icons        only the skin icons (from the list; needs a display or SDL's offscreen driver)\n"
    "  --sprites      only the sprites\n"
    "  --assets DIR   the assets folder to write into (default: the source tree's)\n"
    "  --list FILE    the icon list (default: tools/art/icons.json)\n"
    "  --font FILE    the badges' font (default: DejaVu Sans Bold)\n"
    "  --sheet FILE   also write a contact sheet of the icons on their cards, and the sprites\n";

}  // namespace

// Returns 0 when all went well, 1 when a picture failed or an exception came up, and 2 for a wrong
// command line.
int main(int argc, char** argv) {
  // SHOP_ART_SOURCE_DIR has to be a string literal from the build, as it is joined to the next
  // literal at compile time.
  std::filesystem::path assets = SHOP_ART_SOURCE_DIR "/assets";
  std::filesystem::path list = SHOP_ART_SOURCE_DIR "/tools/art/icons.json";
  std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  std::filesystem::path sheet;
  bool icons = true, sprites = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but stands last matches no branch below and ends in the error
    // message.
    const bool hasValue = i + 1 < argc;
    if (arg == "--icons") {
      sprites = false;
    } else if (arg == "--sprites") {
      icons = false;
    } else if (arg == "--assets" && hasValue) {
      assets = argv[++i];
    } else if (arg == "--list" && hasValue) {
      list = argv[++i];
    } else if (arg == "--font" && hasValue) {
      font = argv[++i];
    } else if (arg == "--sheet" && hasValue) {
      sheet = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "shop_art: unknown or incomplete option %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  // Each of the two flags switches the other kind off, so giving both leaves nothing to draw.
  if (!icons && !sprites) {
    std::fprintf(stderr, "shop_art: --icons and --sprites exclude each other\n%s", kUsage);
    return 2;
  }
  int failed = 0;
  try {
    // Read even for --sprites, because the sheet needs the names; a bad list thus stops the run
    // before anything is written.
    const std::vector<art::IconJob> jobs = art::ReadIconList(list);
    if (sprites) failed += art::WriteSprites(assets, font);
    if (icons) failed += art::RenderIcons(assets, jobs);
    // Comes after both drawing steps because the sheet is built from the saved files. With --icons
    // or --sprites the other kind is whatever the assets folder already holds.
    if (!sheet.empty()) {
      std::vector<std::string> names;
      for (const art::IconJob& job : jobs) names.push_back(job.icon);
      if (art::WriteContactSheet(assets, names, sheet)) {
        std::printf("wrote %s\n", sheet.string().c_str());
      } else {
        ++failed;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shop_art: error: %s\n", e.what());
    return 1;
  }
  // WriteSprites starts SDL_ttf, so a run with --icons has none to shut down here.
  if (TTF_WasInit() != 0) TTF_Quit();
  SDL_Quit();
  if (failed > 0) std::fprintf(stderr, "shop_art: %d picture(s) failed\n", failed);
  // The count is reduced to 1 because an exit status may keep only its low 8 bits, and 256
  // failures would then read as success.
  return failed > 0 ? 1 : 0;
}
