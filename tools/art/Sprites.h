#pragma once
// The shop's sprites, computed per pixel from signed distances (cards, video mark) and,
// for the two word badges, text from SDL2_ttf in DejaVu Sans Bold. The coin is drawn by
// tools/make_ui_content.

#include <filesystem>
#include <string>
#include <vector>

#include "ArtImage.h"

namespace art {

/// One sprite: its resource path and size.
struct ShopSprite {
  const char* path;
  int width;
  int height;
};

/// Every sprite this tool draws, with the size it is drawn at.
const std::vector<ShopSprite>& ShopSprites();

/// Draws one sprite of ShopSprites(); throws std::runtime_error when its font is missing.
Image DrawSprite(const ShopSprite& sprite, const std::filesystem::path& fontFile);

/// Draws every sprite into <assets>/<path>.png; returns the number that failed.
int WriteSprites(const std::filesystem::path& assets, const std::filesystem::path& fontFile);

/// A look at everything side by side (not shipped): the icons on their cards, four a row,
/// with the badges the cells put on them, then the sprites. Returns false when it could
/// not be written.
bool WriteContactSheet(const std::filesystem::path& assets, const std::vector<std::string>& icons,
                       const std::filesystem::path& file);

}  // namespace art
