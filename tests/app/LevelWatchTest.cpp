#include "LevelWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "GameSteps.h"
#include "GameTypes.h"
#include "TempDir.h"
#include "core/GameData.h"
#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/ui/Ui.h"
#include "screens/MainUI.h"
#include "screens/StartUI.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::LevelWatch;

// A level of `straight` plain pieces, the first with a checkpoint (a rule of a run), then
// `tail` (the end piece unless told otherwise).
std::string List(int straight, const std::string& tail = R"({"type": 100})") {
  std::string blocks;
  for (int i = 0; i < straight; ++i) blocks += i == 0 ? R"({"type": 1, "trigger": [0, 0, 0, 4]}, )" : R"({"type": 1}, )";
  return R"({"levels": [{"deadline": -10, "blocks": [)" + blocks + tail + "]}]}";
}

// The shipped scene on a copy of the assets whose level list the test writes: everything
// but the list is linked to the shipped files.
class LevelWatchTest : public ::testing::Test {
 protected:
  LevelWatchTest() {
    fs::create_directories(m_dir / "config");
    for (const fs::directory_entry& e : fs::directory_iterator(SPLITSTRIDE_ASSETS))
      if (e.path().filename() != "config") fs::create_directory_symlink(e.path(), m_dir / e.path().filename());
    fs::create_symlink(fs::path(SPLITSTRIDE_ASSETS) / "config" / "shop.json", m_dir / "config" / "shop.json");
    Write(List(6));

    rt::RuntimeOptions o;
    o.assetsDir = m_dir;
    m_runtime.emplace(o);
    game::RegisterGameTypes(m_runtime->GetTypes());
    m_runtime->LoadScene("scenes/main");
    Frames(3);
    m_watch.emplace(*m_runtime);
  }
  ~LevelWatchTest() override {
    m_watch.reset();
    m_runtime.reset();
  }

  // Each write a second later than the last, so that the watch tells them apart however
  // coarse the file system's clock.
  void Write(const std::string& text) {
    const fs::path file = m_dir / "config" / "level.json";
    std::ofstream(file, std::ios::binary) << text;
    m_written = m_written == fs::file_time_type{} ? fs::last_write_time(file) : m_written + 1s;
    fs::last_write_time(file, m_written);
  }
  // A save as the watch sees it: one look finds the change, the next finds it still.
  void Save(const std::string& text) {
    Write(text);
    m_watch->Poll(m_clock);
    m_watch->Poll(m_clock += LevelWatch::kLookEvery);
    m_clock += LevelWatch::kLookEvery;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) m_runtime->Step(gametest::kFrame);
  }
  static int Pieces() {
    rt::Transform& root = rt::GameObject::FindWithTag("RoadRoot")->GetTransform();
    int n = 0;
    for (int i = 0; i < root.ChildCount(); ++i)
      if (root.GetChild(i).GetGameObject().Name().starts_with("Road_")) ++n;
    return n;
  }
  static bool PanelShown() { return gametest::Shown("watchError"); }
  static std::string PanelText() {
    rt::Ref<rt::GameObject> line = rt::GameObject::Find("txtError");
    return line ? line->GetComponent<rt::TextLabel>()->Text() : "";
  }

  testsupport::TempDir m_tmp{"levelwatch"};  // outlives the runtime
  fs::path m_dir = m_tmp.Path();
  fs::file_time_type m_written{};
  LevelWatch::Clock::time_point m_clock{};
  std::optional<rt::Runtime> m_runtime;
  std::optional<LevelWatch> m_watch;
};

TEST_F(LevelWatchTest, AGoodEditStartsTheStageAgainFromTheNewList) {
  // A run under way, in the middle of a right curve.
  Save(List(1, R"({"type": 420}, {"type": 420}, {"type": 420}, {"type": 420}, {"type": 420}, {"type": 100})"));
  Frames(3);
  ASSERT_EQ(Pieces(), 7);
  gametest::StepCalling(*m_runtime, [] {
    game::MainUI::Instance()->startUI->GetComponent<game::StartUI>()->OnClickStart();
  });
  Frames(95);
  game::PlayerControl& player = *game::PlayerControl::Instance();
  ASSERT_TRUE(player.IsRunning());
  ASSERT_FALSE(gametest::Shown("StartUI"));
  ASSERT_GT(player.GetTransform().LocalEulerAngles().y, 1.0f);

  rt::LogCapture log;
  Write(List(10));
  // The first look sees the change and waits; a look before its time does nothing.
  m_watch->Poll(m_clock);
  m_watch->Poll(m_clock + 100ms);
  Frames(3);
  EXPECT_EQ(Pieces(), 7);
  EXPECT_TRUE(game::PlayerControl::Instance()->IsRunning());
  // Written again meanwhile: still not settled.
  Write(List(12));
  m_watch->Poll(m_clock += LevelWatch::kLookEvery);
  Frames(3);
  EXPECT_EQ(Pieces(), 7);
  // Held still for a look: taken, and the stage starts again as at a stage start.
  m_watch->Poll(m_clock += LevelWatch::kLookEvery);
  EXPECT_TRUE(log.Contains("watch: level 1 rebuilt from config/level (13 pieces)")) << ::testing::PrintToString(log.Lines());
  Frames(3);
  EXPECT_EQ(Pieces(), 13);
  EXPECT_EQ(game::GameLogic::Instance()->GetBlockCount(), 13);
  EXPECT_FALSE(player.IsRunning());
  EXPECT_TRUE(gametest::Shown("StartUI"));
  // At the start, facing down the road, and still so once the turn it was in would be over.
  Frames(60);
  const rt::Vector3 at = player.GetTransform().Position() - player.GetStartPos();
  EXPECT_LT(at.x * at.x + at.y * at.y + at.z * at.z, 1e-4f);
  EXPECT_NEAR(player.GetTransform().LocalEulerAngles().y, 0, 1e-3f);
  EXPECT_FALSE(gametest::Shown("GameUI"));
  EXPECT_EQ(gametest::ErrorLines(log), std::vector<std::string>{});
  // Nothing more without another change.
  log.Clear();
  m_watch->Poll(m_clock += LevelWatch::kLookEvery);
  m_watch->Poll(m_clock += LevelWatch::kLookEvery);
  EXPECT_FALSE(log.Contains("watch:"));
}

TEST_F(LevelWatchTest, ABrokenEditKeepsTheStageAndShowsItsFaultUntilTheNextGoodSave) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {"not JSON", R"({"levels": [)", "is not valid JSON: "},
      {"a value that does not convert", List(2, R"({"type": 5.5})"), "level 1, entry 2: \"type\" 5.5 is not a 32-bit integer"},
      {"a missing template", List(2, R"({"type": 77}, {"type": 100})"),
       "level 1, entry 2: no template \"Level/Roads/Road_77\", nothing placed"},
      {"no end piece", List(3, R"({"type": 1})"), "level 1: no end piece (type 100)"},
      {"no levels", R"({"levels": []})", "the level list has no levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::LogCapture log;
    Save(c.text);
    Frames(3);
    EXPECT_NE(m_watch->Error().find(c.fault), std::string::npos) << m_watch->Error();
    EXPECT_GE(log.ErrorCount(), 1);
    EXPECT_TRUE(log.Contains("watch: level 1 not rebuilt") || log.Contains("watch: stage 1 not rebuilt"))
        << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(Pieces(), 7);
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(PanelText().starts_with("config/level not taken:\n")) << PanelText();
  }

  // The game still holds the list it had: a stage start builds the old road.
  gametest::StepCalling(*m_runtime, [] { game::GameLogic::Instance()->StartGame(false); });
  Frames(2);
  EXPECT_EQ(Pieces(), 7);

  rt::LogCapture log;
  Save(List(3));
  Frames(3);
  EXPECT_EQ(m_watch->Error(), "");
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(Pieces(), 4);
  EXPECT_EQ(log.ErrorCount(), 0) << ::testing::PrintToString(log.Lines());
}

// A road that builds but breaks a rule of a run is taken, and the panel says what it breaks.
TEST_F(LevelWatchTest, AnEditThatBreaksARuleOfARunIsTakenAndTheRuleShown) {
  rt::LogCapture log;
  Save(R"({"levels": [{"deadline": -10, "blocks": [{"type": 1}, {"type": 1}, {"type": 100}]}]})");
  Frames(3);
  EXPECT_EQ(Pieces(), 3);
  EXPECT_EQ(m_watch->Error(), "");
  EXPECT_TRUE(log.Contains("watch: level 1 breaks a rule of a run: level 1: no checkpoint"))
      << ::testing::PrintToString(log.Lines());
  EXPECT_TRUE(PanelShown());
  EXPECT_EQ(PanelText(), "config/level taken, but a run may not survive it:\nlevel 1: no checkpoint");
  EXPECT_EQ(log.ErrorCount(), 0);
  Save(List(4));
  EXPECT_FALSE(PanelShown());
}

// The stage on screen is mapped onto the new list as the builder maps it.
TEST_F(LevelWatchTest, TheStageOnScreenIsMappedOntoTheNewList) {
  game::GameData::Instance()->SetCurStage(3);
  const std::string two = R"({"levels": [{"deadline": -10, "blocks": [{"type": 100}]},
                                         {"deadline": -10, "blocks": [{"type": 1}, {"type": 1}, {"type": 100}]}]})";
  rt::LogCapture log;
  Save(two);
  EXPECT_TRUE(log.Contains("watch: level 1 rebuilt")) << ::testing::PrintToString(log.Lines());
  game::GameData::Instance()->SetCurStage(4);
  Save(two + " ");
  EXPECT_TRUE(log.Contains("watch: level 2 rebuilt")) << ::testing::PrintToString(log.Lines());
  Frames(3);
  EXPECT_EQ(Pieces(), 3);
}

// A stage start begun by a click just before (NEXT, RETRY) gives way: one road, not two.
TEST_F(LevelWatchTest, AStageStartUnderWayGivesWayToTheRebuild) {
  gametest::StepCalling(*m_runtime, [] { game::GameLogic::Instance()->StartGame(false); });
  Save(List(4));
  Frames(4);
  EXPECT_EQ(Pieces(), 5);
}

TEST(WrapTextTest, BreaksAtSpacesCutsLongWordsAndMarksWhatIsLeftOut) {
  struct Case {
    const char* text;
    size_t width, lines;
    const char* wrapped;
  };
  for (const Case& c : {Case{"short", 10, 3, "short"},
                        Case{"level 1, entry 2: no template", 10, 4, "level 1,\nentry 2:\nno\ntemplate"},
                        Case{"aaaaaaaaaaaaaaaaaaaaaaaaa b", 10, 4, "aaaaaaaaaa\naaaaaaaaaa\naaaaa b"},
                        Case{"one two three four five six", 9, 2, "one two\nthree..."},
                        Case{"", 10, 3, ""}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app::WrapText(c.text, c.width, c.lines), c.wrapped);
  }
}

}  // namespace
