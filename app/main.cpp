// splitstride: the game, in its window or headless (docs/window.md, docs/headless.md).

#include <cstdio>
#include <exception>

#include "GameRun.h"
#include "LevelsTool.h"
#include "Options.h"

// Turns the command line into one action and its outcome into the exit code: bad options, version
// and help are answered here, while a game run or the levels tool supplies its own code.
int main(int argc, char** argv) {
  const char* program = "splitstride";
  app::ParseResult parsed = app::ParseOptions(argc, argv);
  if (!parsed.options) {
    std::fprintf(stderr, "%s: %s\n%s", program, parsed.error.c_str(), app::Usage(program).c_str());
    return app::kExitUsage;
  }
  // Refers into `parsed`, which must therefore outlive every use below.
  const app::Options& options = *parsed.options;
  switch (options.action) {
    case app::Options::Action::Version:
      std::printf("%s %s\n", program, SPLITSTRIDE_VERSION);
      return app::kExitOk;
    case app::Options::Action::Help:
      // Requested help is normal output, so it goes to stdout; after a parse error the same text
      // goes to stderr.
      std::fputs(app::Usage(program).c_str(), stdout);
      return app::kExitOk;
    case app::Options::Action::Run:
    case app::Options::Action::Levels:
      break;
  }
  try {
    if (options.action == app::Options::Action::Levels) return app::RunLevelsTool(options, argv[0]);
    return app::RunGame(options, argv[0]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: error: %s\n", program, e.what());
    return app::kExitFailure;
  }
}
