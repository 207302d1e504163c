/*
 * Turns the arguments of the command line into an Options value or a one-line error, and builds
 * the help text. Small parsers in the unnamed namespace return false on bad input; ParseOptions
 * walks the arguments once from left to right, hands each value to its parser and turns a false
 * into the message for that flag. Checks on combinations of flags wait until the walk is over, so
 * those flags may come in any order. Values are held as views into the caller's text during the
 * walk and copied into strings, paths and numbers in the result.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "rt/platform/SimulatedAds.h"

namespace app {
namespace {

// Takes plain decimal digits and nothing else: "12" gives 12, while "", "+12", "12x" and a number
// past 64 bits are refused. For "12x" from_chars has already stored 12 by the time the end check
// fails, so out may be used only after a true.
bool ParseCount(std::string_view text, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// from_chars for a double also reads "1e3", "inf" and "nan". The finite test drops the last two
// and the sign test drops "-1", so callers get a finite number of 0 or more. As with ParseCount,
// out may have changed when the result is false.
bool ParseSeconds(std::string_view text, double& out) {
  if (text.empty() || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out) && out >= 0;
}

// Serves both the check and the message of --retries, so the two agree. It also keeps the number
// far inside int, which the cast there relies on.
constexpr uint64_t kMaxRetries = 1000;

// A stage number: 1 or more, within the saved stage's 32-bit range.
bool ParseStage(std::string_view text, int& out) {
  // The number is read at 64 bits and compared before it is narrowed: 2147483647 passes,
  // 2147483648 is refused instead of wrapping to a negative stage. out is written only on success.
  uint64_t n = 0;
  if (!ParseCount(text, n) || n < 1 || n > static_cast<uint64_t>(INT32_MAX)) return false;
  out = static_cast<int>(n);
  return true;
}

// "N" or "A-B" with 1 <= A <= B.
bool ParseStageRange(std::string_view text, Options::StageRange& out) {
  // The split is at the first dash. "3-7" gives 3 and 7; "5-" and "-3" leave one side empty, which
  // ParseCount refuses; in "1-2-3" the second half is "2-3", refused for its trailing text.
  size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseStage(text, out.first)) return false;
    out.last = out.first;
    return true;
  }
  // out.first may already be set when the second half or the order check fails, as with "7-3", so
  // callers pass a local range and copy it after a true.
  return ParseStage(text.substr(0, dash), out.first) && ParseStage(text.substr(dash + 1), out.last) &&
         out.first <= out.last;
}

// "WxH" with both sides 64..8192.
bool ParseSize(std::string_view text, int& w, int& h) {
  size_t x = text.find('x');
  uint64_t a = 0, b = 0;
  if (x == std::string_view::npos || !ParseCount(text.substr(0, x), a) || !ParseCount(text.substr(x + 1), b))
    return false;
  // Checked at 64 bits, before the casts. w and h are written only once both sides have passed, so
  // a refused size leaves the caller's width and height as they were.
  if (a < 64 || b < 64 || a > 8192 || b > 8192) return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

// "FRAME:FILE" with a frame of 1 or more and a file name ending in .png.
bool ParseScreenshot(std::string_view text, Options::Screenshot& out) {
  // The first colon ends the frame number, so the file name may hold more of them: "60:a:b.png" is
  // frame 60 and file "a:b.png".
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || !ParseCount(text.substr(0, colon), out.frame) || out.frame == 0)
    return false;
  std::string_view file = text.substr(colon + 1);
  // Five characters is the shortest name with something before the ending: "a.png" passes, ".png"
  // alone does not. The ending is compared with case, so "a.PNG" is refused.
  if (file.size() < 5 || !file.ends_with(".png")) return false;
  out.file = std::filesystem::path(file);
  return true;
}

// "fill, load-error, ..." for the messages and the help text.
std::string AdModeList() {
  std::string list;
  // The separator goes in front of each mode but the first, so the list has no trailing comma.
  for (const std::string& mode : rt::AdNetworkSettings::Modes()) list += (list.empty() ? "" : ", ") + mode;
  return list;
}

}  // namespace

// Works in two passes: the text is cut into words, then the words are read in pairs of kind and
// number. "cell 1, tab 2" becomes four words and two taps. Commas count as spaces, so "cell,1
// tab,2" reads the same. An empty script gives no taps and no error.
std::string ParseShopScript(std::string_view text, std::vector<Options::ShopTap>& out) {
  std::vector<std::string_view> words;
  // The loop header has no step: a separator moves i by one, a word moves i to its end.
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == ',' || text[i] == '\t') {
      ++i;
      continue;
    }
    size_t end = text.find_first_of(" ,\t", i);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  std::vector<Options::ShopTap> taps;
  for (size_t i = 0; i < words.size(); i += 2) {
    Options::ShopTap tap;
    if (words[i] == "tab") tap.kind = Options::ShopTap::Kind::Tab;
    else if (words[i] == "cell") tap.kind = Options::ShopTap::Kind::Cell;
    else return "\"" + std::string(words[i]) + "\" is not tab or cell";
    uint64_t n = 0;
    // The test for a missing word comes first, since words[i + 1] does not exist when the count is
    // odd. "cell 1, tab" therefore fails with a message that quotes an empty number.
    if (i + 1 >= words.size() || !ParseCount(words[i + 1], n) || n > 1000)
      return std::string(words[i]) + " needs a number from 0, not \"" + (i + 1 < words.size() ? std::string(words[i + 1]) : "") + "\"";
    tap.n = static_cast<int>(n);
    taps.push_back(tap);
  }
  // Taps are gathered apart and moved in at the end, so an error leaves out untouched and a second
  // --shop replaces the first script instead of adding to it.
  out = std::move(taps);
  return {};
}

// The first error ends the parse, and its message is the whole result, with no options. A flag
// given twice keeps its last value, except --screenshot, which adds a picture each time.
ParseResult ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };

  size_t first = 0;
  // The word counts only as the first argument; in a later place it ends as an unexpected
  // argument.
  if (!args.empty() && args[0] == "levels") {
    o.action = Options::Action::Levels;
    first = 1;
  }
  for (size_t i = first; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      // Only the first '=' splits, so "--log=a=b" has the value "a=b". Arguments without the
      // double dash are left whole.
      if (auto eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
    }
    // The value of a flag that takes one: after '=' or the next argument.
    auto value = [&](std::string_view& out) {
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      // Moving i here makes the loop's own step skip the value. The next argument is taken
      // whatever it looks like, so in "--log --seed" the log file is named "--seed". An empty
      // inline value, as in "--log=", still counts as given.
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    // A switch written with a value fails this test, matches no branch further down and ends as an
    // unknown option, as "--headless=1" does.
    auto noValue = [&] { return !inlineValue; };

    // Help and version end the parse at once, so what follows them is not checked, though a bad
    // argument before them has already failed. They stand ahead of the levels check so that
    // "levels --help" works.
    if ((name == "--help" || name == "-h") && noValue()) {
      o.action = Options::Action::Help;
      return {o, {}};
    }
    if (name == "--version" && noValue()) {
      o.action = Options::Action::Version;
      return {o, {}};
    }
    // Of the two names let through, --map is handled just below and --assets goes on to the path
    // flags it shares with a normal run.
    if (o.action == Options::Action::Levels && name != "--assets" && name != "--map")
      return fail("levels takes only --assets DIR and --map N FILE.png, not " + std::string(arg));
    if (o.action == Options::Action::Levels && name == "--map") {
      std::string_view n, file;
      // --map takes two values, and the first may be inline: "--map 3 out.png" and "--map=3
      // out.png" are the same. When the number is missing, n stays empty and ParseStage refuses
      // it.
      if (inlineValue) n = *inlineValue;
      else if (i + 1 < args.size()) n = args[++i];
      int level = 0;
      if (!ParseStage(n, level) || i + 1 >= args.size() || !args[i + 1].ends_with(".png") || args[i + 1].size() < 5)
        return fail("--map needs a level N (1 or more) and a FILE.png");
      file = args[++i];
      o.mapLevel = level;
      o.mapFile = std::filesystem::path(file);
      continue;
    }
    if (name == "--headless" && noValue()) {
      o.headless = true;
      continue;
    }
    if (noValue() && (name == "--fullscreen" || name == "--no-vsync" || name == "--gles" || name == "--offscreen" ||
                      name == "--progress" || name == "--bonus" || name == "--revive" || name == "--watch")) {
      // The last else stands for --progress, which holds because the condition above admits just
      // these names. A new switch has to be added in both places, or it would turn on progress.
      if (name == "--fullscreen") o.fullscreen = true;
      else if (name == "--no-vsync") o.vsync = false;
      else if (name == "--gles") o.gles = true;
      else if (name == "--offscreen") o.offscreen = true;
      else if (name == "--bonus") o.bonus = true;
      else if (name == "--revive") o.revive = true;
      else if (name == "--watch") o.watch = true;
      else o.progress = true;
      continue;
    }

    // Stays empty when the value is missing, so messages that quote it show "".
    std::string_view v;
    if (name == "--frames") {
      uint64_t n = 0;
      if (!value(v) || !ParseCount(v, n)) return fail("--frames needs a whole number of frames");
      o.frames = n;
    } else if (name == "--seconds") {
      double s = 0;
      if (!value(v) || !ParseSeconds(v, s)) return fail("--seconds needs a number of seconds, 0 or more");
      o.seconds = s;
    } else if (name == "--seed") {
      uint64_t n = 0;
      if (!value(v) || !ParseCount(v, n)) return fail("--seed needs a whole number");
      o.seed = n;
    } else if (name == "--stages") {
      Options::StageRange range;
      if (!value(v) || !ParseStageRange(v, range))
        return fail("--stages needs a stage N or a range A-B with 1 <= A <= B, not \"" + std::string(v) + "\"");
      o.stages = range;
    } else if (name == "--retries") {
      uint64_t n = 0;
      if (!value(v) || !ParseCount(v, n) || n > kMaxRetries)
        return fail("--retries needs a number of retries, 0 to " + std::to_string(kMaxRetries));
      o.retries = static_cast<int>(n);
    } else if (name == "--ads") {
      const auto& modes = rt::AdNetworkSettings::Modes();
      if (!value(v) || std::find(modes.begin(), modes.end(), v) == modes.end())
        return fail("--ads needs one of " + AdModeList() + ", not \"" + std::string(v) + "\"");
      o.adMode = std::string(v);
    } else if (name == "--shop") {
      if (!value(v)) return fail("--shop needs a script of taps, e.g. \"cell 1, cell 1\"");
      // The parser returns the reason as text, empty for success, and the reason is passed on
      // behind the flag's name.
      if (std::string why = ParseShopScript(v, o.shop); !why.empty()) return fail("--shop: " + why);
      // Kept apart from the list, because an empty script leaves o.shop empty and yet asks for the
      // shop to be opened and closed.
      o.shopGiven = true;
    } else if (name == "--size") {
      if (!value(v) || !ParseSize(v, o.width, o.height)) return fail("--size needs WxH, each side 64 to 8192");
    } else if (name == "--fps") {
      uint64_t n = 0;
      if (!value(v) || !ParseCount(v, n) || n > 1000) return fail("--fps needs frames per second, 0 (no cap) to 1000");
      // Setting the optional at all matters: 0 means no cap, while unset means the display's rate.
      o.fps = static_cast<int>(n);
    } else if (name == "--screenshot") {
      Options::Screenshot shot;
      if (!value(v) || !ParseScreenshot(v, shot)) return fail("--screenshot needs FRAME:FILE.png with a frame of 1 or more");
      o.screenshots.push_back(shot);
    } else if (name == "--pace") {
      double x = 0;
      if (!value(v) || !ParseSeconds(v, x)) return fail("--pace needs game seconds per second, 0 or more");
      o.pace = x;
    } else if (name == "--autoplay") {
      // The value must be inline, since a plain --autoplay is complete by itself. In "--autoplay
      // greedy" the second word is read as an argument of its own and refused.
      if (inlineValue && *inlineValue != "greedy") return fail("--autoplay takes no value or =greedy, not \"" + std::string(*inlineValue) + "\"");
      o.autoplay = true;
      o.greedy = inlineValue.has_value();
    } else if (name == "--assets" || name == "--data-dir" || name == "--log" || name == "--report" ||
               name == "--input" || name == "--record") {
      // An empty path has to be refused here, because in Options it means that the flag was not
      // given.
      if (!value(v) || v.empty()) return fail(std::string(name) + " needs a path");
      std::filesystem::path p(v);
      if (name == "--assets") o.assetsDir = p;
      else if (name == "--data-dir") o.dataDir = p;
      else if (name == "--log") o.logFile = p;
      else if (name == "--report") o.reportFile = p;
      else if (name == "--record") o.recordFile = p;
      else o.inputFile = p;
    } else if (arg.starts_with("-")) {
      return fail("unknown option " + std::string(arg));
    } else {
      return fail("unexpected argument " + std::string(arg));
    }
  }

  // Help and version have returned by now, so this is the levels action; the checks below concern
  // runs of the game.
  if (o.action != Options::Action::Run) return {o, {}};
  // Two sources of presses would fight over the one pointer.
  if (o.autoplay && !o.inputFile.empty()) return fail("--autoplay and --input cannot be used together");
  // Only a run that goes from screen to screen has outcome screens to act on.
  if ((o.bonus || o.revive) && !o.stages && !o.autoplay)
    return fail("--bonus and --revive need --stages A-B or --autoplay");
  if (o.shopGiven && !o.stages && !o.autoplay) return fail("--shop needs --stages A-B or --autoplay");
  // Without a range every death is retried already.
  if (o.retries > 0 && !o.stages) return fail("--retries needs --stages A-B");
  if (o.headless) {
    // A range of stages ends by itself; anything else runs until its bounds.
    if (!o.stages && !o.frames && !o.seconds) return fail("a headless run needs --frames N, --seconds S or --stages A-B");
    if (!o.screenshots.empty()) return fail("--screenshot needs the window (--offscreen draws without a display)");
    // fps is tested for being given, so even "--fps 0" is refused here; vsync starts true, so
    // false means --no-vsync was seen.
    if (o.fullscreen || o.offscreen || o.gles || o.fps || !o.vsync)
      return fail("window options cannot be used with --headless");
    if (o.watch) return fail("--watch needs the window: it shows the rebuilt road");
  } else if (o.pace != 0 || o.progress) {
    return fail("--pace and --progress are for --headless runs");
  }
  // Puts the pictures in the frame order Options promises. The sort is stable, so two files for
  // one frame keep their command-line order: 90:b.png, 30:a.png, 30:c.png becomes a, c, b.
  std::stable_sort(o.screenshots.begin(), o.screenshots.end(),
                   [](const Options::Screenshot& a, const Options::Screenshot& b) { return a.frame < b.frame; });
  return {o, {}};
}

ParseResult ParseOptions(int argc, char** argv) {
  std::vector<std::string_view> args;
  // Starts at 1 to leave out the program's name. The views point into argv, which has to last
  // until the call returns; the result does not refer to it.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseOptions(args);
}

std::string Usage(std::string_view program) {
  std::string p(program);
  // Defaults and limits are typed into this text by hand, such as 540x960 and seed 1, so a change
  // in Options.h or in a parser has to be repeated here. The ad modes come from AdModeList and
  // follow by themselves.
  return "usage: " + p + " [window options] [run options]\n"
         "       " + p + " --headless --frames N | --seconds S | --stages A-B [run options]\n"
         "       " + p + " levels [--assets DIR] [--map N FILE.png]\n"
         "       " + p + " --version | --help\n"
         "\n"
         "Starts the game (scenes/main) in a window: hold the mouse button, a finger or the space\n"
         "bar to open the feet, let go to close them. Enter or the space bar presses START, NEXT\n"
         "and RETRY. F11 toggles fullscreen, F12 saves a screenshot to the data folder. With\n"
         "--headless the same scene runs with no window, sound or GPU in fixed 1/60 s frames, for\n"
         "a number of frames or over a range of stages.\n"
         "\n"
         "Window options:\n"
         "  --fullscreen      start fullscreen\n"
         "  --size WxH        window size in points (default 540x960)\n"
         "  --fps N           at most N frames per second (0: no cap; default: the display's rate)\n"
         "  --no-vsync        do not wait for the display between frames\n"
         "  --gles            draw through OpenGL ES 3.0 instead of OpenGL 3.3\n"
         "  --offscreen       draw without a display (SDL's offscreen driver), for pictures\n"
         "  --screenshot FRAME:FILE.png\n"
         "                    save the picture of that frame (may be repeated); scripted runs\n"
         "                    (--frames, --seconds, --stages, --autoplay, --input, --screenshot)\n"
         "                    step 1/60 s per frame, so a frame number is the same moment every time\n"
         "\n"
         "Run options:\n"
         "  --headless        run with no window, sound or GPU\n"
         "  --frames N        stop after N frames\n"
         "  --seconds S       stop after S seconds of game time (whichever bound comes first)\n"
         "  --stages A-B      play stages A to B (or one stage N) from the start screen, going on\n"
         "                    through NEXT after each victory, and record how each ended:\n"
         "                    victory, death or timeout; a death ends the range\n"
         "  --retries N       after a death in the range, RETRY and play that stage again, up to\n"
         "                    N times each (default 0)\n"
         "  --autoplay        the built-in player holds and releases; without --stages it plays\n"
         "                    the saved stage and goes on through NEXT after a victory and RETRY\n"
         "                    after a death until the bounds end\n"
         "  --autoplay=greedy the built-in player also reaches for speed-ups and gold\n"
         "  --bonus           on the victory screen, tap BONUS VIDEO with the arrow on x5, wait\n"
         "                    for the video and its gold, then go on\n"
         "  --revive          on the retry screen, tap REVIVE when it is offered\n"
         "  --shop SCRIPT     before the first START, open the shop, tap its tabs and cells in\n"
         "                    order (\"cell 1, cell 1, tab 1, cell 2\": a cell is the n-th one shown,\n"
         "                    from 0), waiting out each video a cell asks for, then close it\n"
         "  --ads MODE        how the desktop ad network answers, over assets/settings/ads.json:\n"
         "                    " + AdModeList() + "\n"
         "  --input FILE      replay the presses and clicks of a script (docs/headless.md)\n"
         "  --record FILE     write every press, release and click of the run with its frame,\n"
         "                    in the format --input reads (the window then steps 1/60 s at a time)\n"
         "  --watch           window: build the stage again when the level list's file changes\n"
         "  --report FILE     write a JSON summary of the run: per stage and in all\n"
         "  --pace X          headless: X seconds of game time per second of wall time (0: flat out)\n"
         "  --progress        headless: a live line with the stage, its progress and the gold\n"
         "  --assets DIR      content folder (default: the folder \"assets\" next to the binary)\n"
         "  --data-dir DIR    folder of the saved preferences and F12's pictures\n"
         "                    (default: $XDG_DATA_HOME/splitstride or ~/.local/share/splitstride)\n"
         "  --log FILE        write the log to FILE; errors still go to stderr\n"
         "  --seed N          seed of the random source (default 1)\n"
         "  --version         print the version and exit\n"
         "  --help            print this text and exit\n"
         "\n"
         "levels checks the level list (config/level) the way the stage builder reads it and\n"
         "prints each level's pieces, counted blocks, curve runs and road length, and every\n"
         "entry that fails or places nothing. It exits 1 when it finds a fault. With --map N\n"
         "FILE.png it draws level N from above instead, with the path the built-in player takes.\n"
         "\n"
         "Exit status: 0 done (a death or a timeout is an outcome, not a failure), 1 run failed,\n"
         "2 scene refused or missing, 3 no window could be opened, 64 bad command line or input\n"
         "script.\n";
}

}  // namespace app
