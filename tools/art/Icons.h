#pragma once
// The shop's skin icons, drawn from the skin models themselves: each model template is
// built with the headless runtime in the idle clip's first pose, seen from three-quarter
// front, drawn with the game's own SceneDrawer into a hidden GL context and written as a
// 256 × 256 PNG with a transparent background.

#include <filesystem>
#include <string>
#include <vector>

namespace art {

/// One icon to draw: the model's template path ("Cars/Dino") and the icon's resource path
/// ("Icons/Dino").
struct IconJob {
  std::string model;
  std::string icon;
};

/// The list that tools/skins/make_skins.py writes: {"icons": [{"model": .., "icon": ..}, ..]}.
/// Throws std::runtime_error when the file is missing or not of that form.
std::vector<IconJob> ReadIconList(const std::filesystem::path& file);

/// Edge of an icon in pixels.
constexpr int kIconSize = 256;

/// Draws every job into <assets>/<icon>.png. Needs a display or SDL's offscreen driver
/// (picked by itself when DISPLAY is unset). Returns the number of icons that failed, each
/// reported on stderr; throws std::runtime_error when no GL context can be made.
int RenderIcons(const std::filesystem::path& assets, const std::vector<IconJob>& jobs);

}  // namespace art
