#include "Options.h"

#include <charconv>
#include <cmath>

namespace app {
namespace {

bool ParseCount(std::string_view text, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseSeconds(std::string_view text, double& out) {
  if (text.empty() || text[0] == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out) && out >= 0;
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string_view>& args) {
  Options o;
  auto fail = [](std::string message) { return ParseResult{std::nullopt, std::move(message)}; };

  size_t first = 0;
  if (!args.empty() && args[0] == "levels") {
    o.action = Options::Action::Levels;
    first = 1;
  }
  for (size_t i = first; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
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
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    auto noValue = [&] { return !inlineValue; };

    if ((name == "--help" || name == "-h") && noValue()) {
      o.action = Options::Action::Help;
      return {o, {}};
    }
    if (name == "--version" && noValue()) {
      o.action = Options::Action::Version;
      return {o, {}};
    }
    if (o.action == Options::Action::Levels && name != "--assets")
      return fail("levels takes only --assets DIR, not " + std::string(arg));
    if (name == "--headless" && noValue()) {
      o.headless = true;
      continue;
    }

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
    } else if (name == "--assets" || name == "--data-dir" || name == "--log") {
      if (!value(v) || v.empty()) return fail(std::string(name) + " needs a path");
      std::filesystem::path p(v);
      if (name == "--assets") o.assetsDir = p;
      else if (name == "--data-dir") o.dataDir = p;
      else o.logFile = p;
    } else if (arg.starts_with("-")) {
      return fail("unknown option " + std::string(arg));
    } else {
      return fail("unexpected argument " + std::string(arg));
    }
  }

  // Nothing ends a run yet but its bounds (the window and --stages come later).
  if (o.action == Options::Action::Run && !o.frames && !o.seconds) return fail("a run needs --frames N or --seconds S");
  return {o, {}};
}

ParseResult ParseOptions(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return ParseOptions(args);
}

std::string Usage(std::string_view program) {
  std::string p(program);
  return "usage: " + p + " --headless --frames N [--seconds S] [options]\n"
         "       " + p + " levels [--assets DIR]\n"
         "       " + p + " --version | --help\n"
         "\n"
         "Runs the game's scene (scenes/main) for a fixed number of 1/60 s frames.\n"
         "There is no window yet: without --headless the game runs headless as well.\n"
         "\n"
         "  --headless        run with no window, sound or GPU\n"
         "  --frames N        stop after N frames\n"
         "  --seconds S       stop after S seconds of game time (whichever bound comes first)\n"
         "  --assets DIR      content folder (default: the folder \"assets\" next to the binary)\n"
         "  --data-dir DIR    folder of the saved preferences\n"
         "                    (default: $XDG_DATA_HOME/splitstride or ~/.local/share/splitstride)\n"
         "  --log FILE        write the log to FILE; errors still go to stderr\n"
         "  --seed N          seed of the random source (default 1)\n"
         "  --version         print the version and exit\n"
         "\n"
         "levels checks the level list (config/level) the way the stage builder reads it and\n"
         "prints each level's pieces, counted blocks, curve runs and road length, and every\n"
         "entry that fails or places nothing. It exits 1 when it finds a fault.\n"
         "  --help            print this text and exit\n"
         "\n"
         "Exit status: 0 done, 1 run failed, 2 scene refused or missing, 64 bad command line.\n";
}

}  // namespace app
