#pragma once
// The window layer as the binary sees it. SDL, GL, the mixer and the image and font libraries
// live in a module of their own, "libsplitstride-window.so" beside the binary, opened only when
// a window (or a PNG) is asked for: a headless run never maps them. The module hands out one
// table of entry points; everything it needs of the runtime it takes from the binary.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Options.h"

namespace rt {
class Runtime;
}

namespace app {

/// A run in the window: the window with its sound and its vibration.
class WindowRun {
 public:
  virtual ~WindowRun() = default;
  /// One runtime step (GameWindow::Step); false once the window is closing.
  virtual bool Step() = 0;
  /// The first frame has been shown.
  virtual bool FirstFrameShown() const = 0;
  /// Logs every picture asked for and not taken; false when there was one.
  virtual bool AllShotsTaken() = 0;
  /// The log's last line: what the window's frames cost.
  virtual std::string FiguresLine() const = 0;
};

/// The module's table; its layout changes with kWindowLayerVersion.
struct WindowLayer {
  int version = 0;
  /// The window with its sound and its vibration, before the scene: its start-up plays the
  /// music. Null, with the reason logged, when it cannot open.
  std::unique_ptr<WindowRun> (*open)(rt::Runtime& runtime, const Options& options, const std::filesystem::path& dataDir,
                                     std::chrono::steady_clock::time_point processStart) = nullptr;
  /// window::SavePng.
  bool (*savePng)(const std::filesystem::path& file, const uint8_t* rgba, int width, int height,
                  std::string& why) = nullptr;
  /// Starts decoding the start screen's pictures below the assets folder on a thread of its
  /// own, for the window's first layout (window::DecodePicturesAhead).
  void (*decodeAhead)(const std::filesystem::path& assetsDir) = nullptr;
};

inline constexpr int kWindowLayerVersion = 2;
/// The module's file name and the C symbol of its table.
inline constexpr const char* kWindowModuleFile = "libsplitstride-window.so";
inline constexpr const char* kWindowLayerSymbol = "splitstride_window_layer";

/// The module beside the running binary, opened on the first call and kept for the process
/// (the runtime holds its sound backend to the end). Null, with the reason in `why`, when it
/// cannot be opened or does not match this binary.
const WindowLayer* LoadWindowLayer(std::string& why);

/// Opens the module, starts decoding the start screen's pictures below `assetsDir`, and opens
/// the desktop GL libraries the window's SDL will ask for (libGL, Mesa's GLX and its driver,
/// where they are installed), for a thread to run while the main one makes the runtime and
/// starts SDL's video: loading them is the slowest part of a window's start-up. SDL's own
/// opening then finds them loaded. Handles are kept for the process; what cannot be opened
/// is left for SDL to meet as it would have.
void PreloadWindowLibraries(const std::filesystem::path& assetsDir);

}  // namespace app
