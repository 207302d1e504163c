#pragma once
// The command line of `splitstride`: what to run and with which folders. Parsing is kept
// apart from running so that new flags only touch this pair of files and the runner.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// Exit codes of the binary.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,     ///< the run went wrong after it started (log file, saving)
  kExitSceneError = 2,  ///< the scene was refused or is missing
  kExitNoWindow = 3,    ///< no display or no usable OpenGL for the window
  kExitUsage = 64,      ///< bad command line (the BSD EX_USAGE value)
};

struct Options {
  /// Levels: `splitstride levels` checks the level list instead of running the game.
  enum class Action { Run, Version, Help, Levels };
  Action action = Action::Run;

  /// --headless: no window, sound or GPU; fixed 1/60 s frames.
  bool headless = false;
  /// Bounds of the run; the run ends at whichever is reached first.
  std::optional<uint64_t> frames;
  std::optional<double> seconds;
  /// Empty: the defaults (assets next to the binary, the user's data folder).
  std::filesystem::path assetsDir;
  std::filesystem::path dataDir;
  /// Empty: the log goes to stderr.
  std::filesystem::path logFile;
  uint64_t seed = 1;

  /// --stages A-B (or N): play each stage of the range once, in order.
  struct StageRange {
    int first = 1;
    int last = 1;
  };
  std::optional<StageRange> stages;
  /// --report FILE: the JSON summary of the run. Empty: none.
  std::filesystem::path reportFile;
  /// --autoplay: the built-in player presses.
  bool autoplay = false;
  /// --autoplay=greedy: it also reaches for the speed-ups and gold that a safe player leaves.
  bool greedy = false;
  /// --record FILE: every press, release and click of the run, with its frame, in the format
  /// --input reads. Empty: none.
  std::filesystem::path recordFile;
  /// --watch: the window builds the stage again when the level list's file changes.
  bool watch = false;
  /// --input FILE: scripted presses to replay (docs/headless.md). Empty: none.
  std::filesystem::path inputFile;
  /// --retries N: after a death inside a range, RETRY and play that stage again, up to N
  /// times per stage; without them a death ends the range.
  int retries = 0;
  /// --bonus: on the victory screen, tap BONUS VIDEO at the meter's x5 and wait for the reward.
  bool bonus = false;
  /// --revive: on the retry screen in revive mode, tap REVIVE.
  bool revive = false;
  /// --ads MODE: how the desktop ad network behaves, over assets/settings/ads.json (one of
  /// rt::AdNetworkSettings::Modes()). Empty: as the file says.
  std::string adMode;
  /// --shop SCRIPT: before the first START, open the shop from the start screen, tap its
  /// tabs and cells in this order (waiting out each video a cell asks for), then close it.
  struct ShopTap {
    /// Tab: the tab toggle of that number. Cell: the n-th cell shown on the tab, in grid order.
    enum class Kind { Tab, Cell };
    Kind kind = Kind::Cell;
    int n = 0;
    bool operator==(const ShopTap&) const = default;
  };
  std::vector<ShopTap> shop;
  /// True when --shop was given (an empty script opens and closes the shop).
  bool shopGiven = false;

  // The window (docs/window.md).
  /// --fullscreen: start fullscreen (F11 toggles).
  bool fullscreen = false;
  /// --size WxH: the window's size in points.
  int width = 540;
  int height = 960;
  /// --fps N: frames per second at most (0: no cap); unset: the display's rate.
  std::optional<int> fps;
  /// --no-vsync: do not swap in step with the display.
  bool vsync = true;
  /// --gles: a GLES 3.0 context only.
  bool gles = false;
  /// --offscreen: SDL's offscreen video driver, no display needed (pictures only).
  bool offscreen = false;
  /// --screenshot FRAME:FILE.png, in frame order.
  struct Screenshot {
    uint64_t frame = 0;
    std::filesystem::path file;
  };
  std::vector<Screenshot> screenshots;

  // `splitstride levels --map N FILE.png`: level N drawn from above. 0: no map.
  int mapLevel = 0;
  std::filesystem::path mapFile;

  // Headless demonstrations.
  /// --pace X: X seconds of game time per wall-clock second (0: as fast as it goes).
  double pace = 0;
  /// --progress: a live line on the terminal (stage, progress, gold).
  bool progress = false;
};

/// The parsed command line, or an error message (one line, no program name).
struct ParseResult {
  std::optional<Options> options;
  std::string error;
};

/// "tab 1, cell 2, cell 2": words and whole numbers, commas or spaces between them; a
/// message naming the first bad word, or empty.
std::string ParseShopScript(std::string_view text, std::vector<Options::ShopTap>& out);

/// Parses argv[1..argc). Accepts "--name value" and "--name=value".
ParseResult ParseOptions(const std::vector<std::string_view>& args);
ParseResult ParseOptions(int argc, char** argv);

/// The --help text.
std::string Usage(std::string_view program);

}  // namespace app
