#pragma once
// A run of the game: its scene in the window (sound, pointer, drawing), or headless at a
// fixed 1/60 s with no window, sound or GPU; stages played as the options say; then the
// preferences saved.

#include <filesystem>
#include <functional>

#include "Options.h"

namespace rt {
class Runtime;
}

namespace app {

/// The folder "assets" next to the running binary.
std::filesystem::path DefaultAssetsDir(const char* argv0);

/// What a caller inside the binary (the level maps) watches of a run.
struct RunHooks {
  /// Before every frame of the run (after the runner's work between frames).
  std::function<void(rt::Runtime&)> beforeFrame;
  /// After every frame of the run.
  std::function<void(rt::Runtime&)> afterFrame;
};

/// Runs the game as the options say; returns the exit code.
int RunGame(const Options& options, const char* argv0, const RunHooks& hooks = {});

}  // namespace app
