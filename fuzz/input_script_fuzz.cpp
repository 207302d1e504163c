// The --input script: the text parsed as the runner reads it. A refused script is one line
// naming the file and the line; an accepted one holds only what the format allows, and its
// events are queued and replayed for the first frames of every stage it names.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzCommon.h"
#include "InputScript.h"
#include "rt/core/Input.h"
#include "rt/core/Runtime.h"
#include "rt/ui/ScriptedInput.h"

namespace {

constexpr uint64_t kMaxFrame = 1'000'000'000;
// Frames replayed per schedule: enough to reach the presses of the seeds.
constexpr uint64_t kFramesReplayed = 64;

void Check(const app::InputScript& script) {
  std::set<int> stages = {0};
  for (const app::InputScript::Line& line : script.lines) {
    if (line.frame < 1 || line.frame > kMaxFrame) fuzz::Fail("a frame outside 1..1000000000 was accepted");
    if (line.lineNo < 1) fuzz::Fail("a line without its line number");
    if (line.stage < 0) fuzz::Fail("a negative stage was accepted");
    if (line.stage != 0 && (script.firstStageLine == 0 || line.lineNo <= script.firstStageLine))
      fuzz::Fail("a stage line before the first stage header");
    stages.insert(line.stage);
    using Kind = app::InputScript::Line::Kind;
    if (line.kind == Kind::Hold && (line.holdFrames < 1 || line.holdFrames > kMaxFrame))
      fuzz::Fail("a hold outside 1..1000000000 frames was accepted");
    if (line.kind == Kind::Click) {
      if (line.path.empty()) fuzz::Fail("a click without a path was accepted");
      if (line.path.find_first_of("\n#") != std::string::npos) fuzz::Fail("a click path holds a newline or comment");
    } else if (!std::isfinite(line.position.x) || !std::isfinite(line.position.y)) {
      fuzz::Fail("a press at a position that is not finite was accepted");
    }
  }
  rt::Runtime& runtime = fuzz::SharedRuntime(fuzz::ScratchDir() / "assets");
  for (int stage : stages) {
    rt::ScriptedInput scripted;
    script.Schedule(scripted, 0, stage);
    rt::InputState& input = runtime.GetInput();
    input.SetSource(&scripted);
    for (uint64_t f = 1; f <= kFramesReplayed; ++f) input.BeginFrame(f);
    input.SetSource(nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app::InputScriptResult r = app::ParseInputScript(fuzz::AsText(data, size), "in.txt");
  if (r.script) {
    if (!r.error.empty()) fuzz::Fail("an accepted script came with an error");
    Check(*r.script);
    return 0;
  }
  if (!r.error.starts_with("in.txt:")) fuzz::Fail("an error that does not name the file: " + r.error);
  if (r.error.find('\n') != std::string::npos) fuzz::Fail("an error of more than one line");
  return 0;
}
