#pragma once
// The headless run: the game's scene stepped at a fixed 1/60 s with no window, sound or
// GPU, then the preferences saved.

#include <filesystem>

#include "Options.h"

namespace app {

/// The folder "assets" next to the running binary.
std::filesystem::path DefaultAssetsDir(const char* argv0);

/// Runs the game as the options say; returns the exit code.
int RunHeadless(const Options& options, const char* argv0);

}  // namespace app
