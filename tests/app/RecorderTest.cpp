#include "Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "InputScript.h"
#include "TempDir.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/ui/ScriptedInput.h"
#include "rt/ui/Ui.h"

namespace {
namespace fs = std::filesystem;
using rt::PointerEvent;
using rt::Vector2;

PointerEvent Down(Vector2 p = {540, 960}) { return {PointerEvent::Kind::Down, p}; }
PointerEvent Up(Vector2 p = {540, 960}) { return {PointerEvent::Kind::Up, p}; }

// A canvas with two buttons of one name side by side in a panel, near the top.
class RecorderTest : public ::testing::Test {
 protected:
  RecorderTest() {
    rt::GameObject& canvas = runtime.GetScene().CreateObject("Canvas");
    canvas.AddComponent<rt::Canvas>();
    rt::GameObject& panel = Box("Panel", canvas, {600, 200}, {0, 700});
    for (int i = 0; i < 2; ++i) {
      rt::GameObject& b = Box("btn", panel, {200, 200}, {i == 0 ? -150.0f : 150.0f, 0});
      b.AddComponent<rt::Button>().AddClickListener([this, i] { clicks.push_back(i); });
    }
  }
  rt::GameObject& Box(std::string name, rt::GameObject& parent, Vector2 size, Vector2 pos) {
    rt::GameObject& o = runtime.GetScene().CreateObject(std::move(name), &parent.GetTransform());
    auto& ui = o.AddComponent<rt::UiTransform>();
    ui.SetSize(size);
    ui.SetAnchoredPosition(pos);
    return o;
  }
  // This frame's events, seen by the recorder as the runner's input source would show them
  // (the first `runner` of them the runner's own), then stepped.
  void Frame(app::Recorder& rec, std::vector<PointerEvent> events, size_t runner = 0) {
    rec.Frame(runtime.GetUi(), runtime.FrameCount() + 1, events, 0, runner);
    for (const PointerEvent& e : events) runtime.GetInput().Queue(e);
    runtime.Step(1.0f / 60.0f);
  }
  void Frames(app::Recorder& rec, int n) {
    for (int i = 0; i < n; ++i) Frame(rec, {});
  }
  // The lines after the comment head.
  static std::string Body(const std::string& text) {
    std::istringstream in(text);
    std::string line, body;
    while (std::getline(in, line))
      if (!line.starts_with("#")) body += line + "\n";
    return body;
  }

  rt::Runtime runtime;
  std::vector<int> clicks;
  testsupport::TempDir m_tmp{"recorder"};
  fs::path dir = m_tmp.Path();
  const Vector2 left{390, 1660}, right{690, 1660};
};

TEST_F(RecorderTest, ClicksOnWidgetsAreWrittenByPathAndOtherPressesWithTheirPlace) {
  app::Recorder rec(dir / "r.txt", false);
  ASSERT_TRUE(rec.Open());
  Frame(rec, {Down(right)});  // 1: a press on the second button...
  Frames(rec, 2);
  Frame(rec, {Up(right)});  // 4: ...that clicks it
  Frame(rec, {Down(left)});  // 5: a press that slides off its button clicks nothing
  Frame(rec, {Up({540, 300})});
  Frame(rec, {Down()});  // 7: presses on the road; the default place is not written
  Frame(rec, {Up(), Down({100, 200.5f})});
  Frame(rec, {Up({100, 200.5f})});
  EXPECT_EQ(clicks, std::vector<int>{1});
  EXPECT_EQ(Body(rec.Text()),
            "4 click Canvas/Panel/btn[1]\n"
            "5 down 390 1660\n"
            "6 up 540 300\n"
            "7 down\n"
            "8 up\n"
            "8 down 100 200.5\n"
            "9 up 100 200.5\n");
  rec.EndRun(9);
  EXPECT_TRUE(rec.Text().starts_with("# splitstride --record: presses, releases and clicks by frame; replay it with "
                                     "--input and --frames 9\n"));
  ASSERT_TRUE(rec.Write());
  std::ifstream in(dir / "r.txt");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), rec.Text());

  // Read back as a script, the click reaches the same button.
  app::InputScriptResult parsed = app::ParseInputScript(rec.Text(), "r.txt");
  ASSERT_TRUE(parsed.script) << parsed.error;
  rt::ScriptedInput replay;
  parsed.script->Schedule(replay, runtime.FrameCount(), 0);
  runtime.GetInput().SetSource(&replay);
  clicks.clear();
  for (int i = 0; i < 10; ++i) runtime.Step(1.0f / 60.0f);
  runtime.GetInput().SetSource(nullptr);
  EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(RecorderTest, StagesCountFromTheirClickAndLeaveOutTheRunnersTaps) {
  app::Recorder rec(dir / "r.txt", true);
  Frame(rec, {Down()});  // before any stage: not part of one
  Frame(rec, {Up()});
  rec.BeginStage(2, runtime.FrameCount() + 1);
  Frame(rec, {Down(left), Up(left)}, 2);  // frame 0 of the stage: the runner's START
  Frame(rec, {Down()});                   // 1
  Frame(rec, {Up(), Down(right), Up(right)}, 0);  // 2: a person's click is kept
  Frame(rec, {Down(right), Up(right)}, 2);         // 3: the runner's REVIVE is not
  rec.EndStage("stage 2: death, 1 gold, 3/40 blocks, 0.1 s", 3);
  Frame(rec, {Down()});  // after the outcome
  rec.BeginStage(3, runtime.FrameCount() + 2);
  Frames(rec, 2);
  Frame(rec, {Down({1, 2})});
  rec.EndStage("stage 3: victory, 0 gold, 40/40 blocks, 0.1 s", 9);
  EXPECT_EQ(rec.Text(),
            "# splitstride --record: presses, releases and clicks by frame; replay it with --input and the same "
            "--stages\n"
            "# stage 2: death, 1 gold, 3/40 blocks, 0.1 s, 3 frames\n"
            "# stage 3: victory, 0 gold, 40/40 blocks, 0.1 s, 9 frames\n"
            "stage 2\n"
            "1 down\n"
            "2 up\n"
            "2 click Canvas/Panel/btn[1]\n"
            "stage 3\n"
            "1 down 1 2\n");
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenIsAnError) {
  app::Recorder rec(dir / "no-such-folder" / "r.txt", false);
  EXPECT_FALSE(rec.Open());
  EXPECT_FALSE(rec.Error().empty());
}

TEST_F(RecorderTest, PathsNameRepeatedSiblingsByTheirPlace) {
  rt::GameObject* panel = runtime.GetUi().FindPath("Canvas/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(app::ClickPathOf(*panel), "Canvas/Panel");
  EXPECT_EQ(app::ClickPathOf(panel->GetTransform().GetChild(0).GetGameObject()), "Canvas/Panel/btn");
  EXPECT_EQ(app::ClickPathOf(panel->GetTransform().GetChild(1).GetGameObject()), "Canvas/Panel/btn[1]");
  rt::GameObject& second = runtime.GetScene().CreateObject("Canvas");
  EXPECT_EQ(app::ClickPathOf(second), "Canvas[1]");
}

}  // namespace
