#pragma once
// A script of pointer presses and widget clicks for --input: one event a line, at a frame
// number. The format is in docs/headless.md.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/Input.h"
#include "rt/ui/ScriptedInput.h"

namespace app {

struct InputScript {
  struct Line {
    enum class Kind { Down, Up, Hold, Click };
    Kind kind = Kind::Down;
    /// 0: every stage (or the whole run without --stages); else that stage only.
    int stage = 0;
    /// Frame of the event: of the run, or counted from a stage's start click.
    uint64_t frame = 0;
    /// Hold: frames between the press and the release (1 or more).
    uint64_t holdFrames = 0;
    /// Down, Up, Hold: where the pointer is, in canvas units.
    rt::Vector2 position{540, 960};
    /// Click: the object path of the widget.
    std::string path;
    /// Line number in the file, from 1.
    int lineNo = 0;
  };
  std::vector<Line> lines;
  /// Line of the first "stage" header; 0 when the script has none.
  int firstStageLine = 0;

  /// Queues the lines meant for `stage` (and those for every stage) at base + their frame.
  /// Stage 0 queues only the lines outside stage sections.
  void Schedule(rt::ScriptedInput& into, uint64_t base, int stage) const;
};

/// The script, or a one-line error "<file>:<line>: <why>".
struct InputScriptResult {
  std::optional<InputScript> script;
  std::string error;
};

/// Reads the text; `fileName` only names the file in errors.
InputScriptResult ParseInputScript(std::string_view text, std::string_view fileName);
/// Reads the file; an unreadable file is an error as well.
InputScriptResult LoadInputScript(const std::filesystem::path& file);

}  // namespace app
