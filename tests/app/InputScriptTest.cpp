/*
 * Checks the text format for scripted presses, from parsing to the pointer events that come out.
 * ParseInputScript gives back either a script or a one-line error that starts with the source name
 * and the line number. Schedule then passes the lines that apply to one stage to a ScriptedInput,
 * shifted by a base frame, and the runtime's InputState plays them frame by frame. Reading from
 * disk is tested by its failures.
 */
#include "InputScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rt/core/Runtime.h"
#include "rt/ui/ScriptedInput.h"

namespace {
using app::InputScript;
using app::ParseInputScript;
using Kind = InputScript::Line::Kind;

TEST(InputScriptTest, ReadsEveryKindOfLine) {
  auto r = ParseInputScript(
      "# a run of stage 1\n"
      "\n"
      "  30 down   # feet open\n"
      "45 up 100 200\n"
      "60 hold 12\r\n"
      "stage 2\n"
      "5 click Canvas/StartUI/btnStart\n"
      "7 click Main Camera/child\n",
      "s.txt");
  ASSERT_TRUE(r.script) << r.error;
  const auto& l = r.script->lines;
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0].kind, Kind::Down);
  EXPECT_EQ(l[0].frame, 30u);
  EXPECT_EQ(l[0].lineNo, 3);
  // Stage 0 marks a line that stands above the first "stage N" line and so belongs to no single
  // stage.
  EXPECT_EQ(l[0].stage, 0);
  EXPECT_EQ(l[1].kind, Kind::Up);
  EXPECT_EQ(l[1].position, rt::Vector2(100, 200));
  EXPECT_EQ(l[2].kind, Kind::Hold);
  EXPECT_EQ(l[2].holdFrames, 12u);
  EXPECT_EQ(l[3].kind, Kind::Click);
  EXPECT_EQ(l[3].path, "Canvas/StartUI/btnStart");
  EXPECT_EQ(l[3].stage, 2);
  EXPECT_EQ(l[4].path, "Main Camera/child");  // names may hold spaces
  // The sixth line of the text is "stage 2". This is a line number, not an index into lines, which
  // holds the five actions and no entry for the stage line.
  EXPECT_EQ(r.script->firstStageLine, 6);
}

TEST(InputScriptTest, RefusesABadLineNamingFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"10 down\nten up\n", "in.txt:2: a line starts with a frame number from 1 to 1000000000, or \"stage N\"; not \"ten\""},
      {"0 down\n", "in.txt:1: a line starts with a frame number"},
      {"-5 down\n", "in.txt:1: a line starts with a frame number"},
      {"1000000001 down\n", "in.txt:1: a line starts with a frame number"},
      {"# c\n5\n", "in.txt:2: the frame needs an action: down, up, hold or click"},
      {"5 jump\n", "in.txt:1: unknown action \"jump\" (down, up, hold, click)"},
      {"5 hold\n", "in.txt:1: \"hold\" needs a number of frames, 1 or more"},
      {"5 hold 0\n", "in.txt:1: \"hold\" needs a number of frames, 1 or more"},
      {"5 click   # nothing\n", "in.txt:1: \"click\" needs the object path of a widget"},
      {"5 down 10\n", "in.txt:1: a press takes at most a position: two numbers X Y in canvas units"},
      {"5 down 10 nan\n", "in.txt:1: a press takes at most a position"},
      {"5 up 1 2 3\n", "in.txt:1: a press takes at most a position"},
      {"\n\nstage 0\n", "in.txt:3: \"stage\" needs one stage number, 1 or more"},
      {"stage 2 3\n", "in.txt:1: \"stage\" needs one stage number, 1 or more"},
      {"stage\n", "in.txt:1: \"stage\" needs one stage number, 1 or more"},
  };
  // One bad line refuses the whole script: in the first case "10 down" is good, yet no script
  // comes back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ParseInputScript(c.text, "in.txt");
    EXPECT_FALSE(r.script);
    // Compares the beginning alone, so a case may cut its message short once the full wording has
    // been checked by an earlier one.
    EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

TEST(InputScriptTest, SchedulesOnlyTheLinesOfTheStageAfterItsBase) {
  auto r = ParseInputScript("2 hold 3\nstage 2\n1 down\nstage 3\n1 up\n", "s");
  ASSERT_TRUE(r.script) << r.error;
  rt::Runtime runtime;
  rt::InputState& input = runtime.GetInput();
  rt::ScriptedInput scripted;
  // With base 100, a line at frame f fires at 100 + f. The hold at 2 for 3 frames therefore goes
  // down at 102 and up at 105.
  r.script->Schedule(scripted, 100, 2);
  input.SetSource(&scripted);

  std::vector<std::pair<uint64_t, bool>> seen;  // (frame, down) of each event
  // Runs past the last expected release at 105, so a stray later event would fail the comparison
  // too.
  for (uint64_t f = 1; f <= 110; ++f) {
    input.BeginFrame(f);
    for (const auto& e : input.Events()) seen.emplace_back(f, e.kind == rt::PointerEvent::Kind::Down);
  }
  // Stage 2's own down at 101, the shared hold from 102 to 105; stage 3's line is left out.
  std::vector<std::pair<uint64_t, bool>> want = {{101, true}, {102, true}, {105, false}};
  EXPECT_EQ(seen, want);
}

TEST(InputScriptTest, UnreadableFilesAreErrors) {
  // Failures come back in error with script empty; the reason after the path is the system's own
  // wording.
  auto missing = app::LoadInputScript("/nonexistent/presses.txt");
  EXPECT_FALSE(missing.script);
  EXPECT_EQ(missing.error, "cannot read the input file /nonexistent/presses.txt: No such file or directory");
  auto folder = app::LoadInputScript(std::filesystem::temp_directory_path());
  EXPECT_FALSE(folder.script);
  EXPECT_NE(folder.error.find("it is a folder"), std::string::npos);
}

}  // namespace
