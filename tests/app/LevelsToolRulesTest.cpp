/*
 * Builds small levels from JSON with the game's own stage builder, surveys the road that results
 * and checks the rules a run must keep. Text goes through the config into BuildStage, SurveyStage
 * reads pieces and volumes back from the built objects, and CheckLevelRules turns that survey into
 * a list of fault messages. One runtime and stage serve all the levels of a test, so the stage is
 * cleared before each build. The last two tests stand apart from this and check how the map canvas
 * fills shapes and draws text, pixel by pixel.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "LevelMap.h"
#include "LevelMapSurvey.h"
#include "SceneTestContext.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "core/StandaloneStage.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace {

using app::StageSurvey;
using app::SurveyVolume;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Blocks as JSON objects, joined into a level that starts on plain road with a checkpoint.
std::string Level(const std::vector<std::string>& blocks) {
  // The two lead-in pieces are entries 0 and 1, so the first block a test passes is entry 2 in the
  // fault messages. Adding a piece here would shift the entry numbers expected below.
  std::string text = R"({"levels": [{"deadline": -10, "blocks": [{"type": 1}, {"type": 1, "trigger": [0, 4]})";
  for (const std::string& b : blocks) text += ", " + b;
  return text + R"(, {"type": 100}]}]})";
}
std::vector<std::string> Repeat(const std::string& block, int n) { return std::vector<std::string>(n, block); }
// Flattens the lists in order, so that a repeated block can stand between single ones in one
// level.
std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
const std::string P = R"({"type": 1})";

// The shipped templates under the game's own builder, as `splitstride levels` uses them.
class LevelsToolRulesTest : public ::testing::Test {
 protected:
  LevelsToolRulesTest() : m_runtime(gametest::SceneTestContext::ShippedAssets()), m_stage(m_runtime) {
    game::RegisterGameTypes(m_runtime.GetTypes());
    m_stage.Logic().SetBuildReport(&m_report);
  }
  // Clears the stage left by the previous call first, as a test may survey many levels in a loop.
  // The log is captured around the build alone, and each logged line fails the test, so a fault
  // reported later comes from the rules and not from a road that was built badly.
  StageSurvey Survey(const std::string& text) {
    m_stage.Clear();
    m_stage.Config().InitFromText(text);
    rt::LogCapture log;
    m_stage.Logic().BuildStage(1);
    for (const std::string& line : log.Lines()) ADD_FAILURE() << "the build logged: " << line;
    StageSurvey survey = app::SurveyStage(m_stage.Root(), *m_stage.Config().GetLevelBlockList(1), m_report);
    // SurveyStage is handed the road, the block list and the report but not the deadline, so it is
    // filled in here.
    survey.deadline = m_stage.Config().GetLevelDeadLine(1);
    survey.hasDeadline = true;
    return survey;
  }

  // Must stay above m_stage, which is constructed from it: members are built in the order they are
  // declared.
  rt::Runtime m_runtime;
  game::StandaloneStage m_stage;
  game::StageBuildReport m_report;
};

TEST_F(LevelsToolRulesTest, ReadsPiecesAndVolumesBackFromTheBuiltRoad) {
  const StageSurvey s = Survey(Level(Join({{R"({"type": 5, "pitch": 8})", R"({"type": 1, "altitude": 0.5, "barrier": [0, 1]})",
                                            R"({"type": 1, "trigger": [0, 0, 6]})", R"({"type": 9})"},
                                           Repeat(R"({"type": 325})", 36), {P}})));
  // Two lead-in pieces, four listed ones, 36 curve pieces, one plain piece and the end piece make
  // 44. The curve thus takes indices 6 to 41, and 42 is the plain piece after it.
  ASSERT_EQ(s.pieces.size(), 44u);
  EXPECT_NEAR(s.pieces[2].pitch, 8, 1e-3);
  EXPECT_EQ(s.pieces[1].step, 0);
  EXPECT_NEAR(s.pieces[3].step, 0.5f, 1e-4);
  EXPECT_TRUE(s.pieces[4].solid);
  EXPECT_FALSE(s.pieces[5].solid);
  // Six pieces of 4 units come before the curve, the gap among them: a gap takes up road length
  // though it is not solid.
  EXPECT_FLOAT_EQ(s.pieces[6].s, 24);
  EXPECT_FLOAT_EQ(s.pieces[7].s, 25);  // the short curve pieces are a unit long
  EXPECT_TRUE(s.pieces[6].curve);
  EXPECT_FALSE(s.pieces[42].curve);
  // 36 short curve pieces turn the road a quarter to the left: it runs along -X after them.
  const rt::Vector3 along = s.pieces[42].end - s.pieces[42].start;
  EXPECT_NEAR(along.x, -4, 1e-2);
  EXPECT_NEAR(along.z, 0, 1e-2);
  EXPECT_TRUE(s.pieces.back().ending);

  // The middle bar, the side spikes (two volumes), in road order, where they stand.
  std::vector<std::pair<SurveyVolume::Kind, bool>> seen;
  for (const SurveyVolume& v : s.volumes)
    if (v.kind == SurveyVolume::Kind::Death) seen.emplace_back(v.kind, v.middle);
  EXPECT_THAT(seen, ElementsAre(std::pair{SurveyVolume::Kind::Death, true}, std::pair{SurveyVolume::Kind::Death, false},
                                std::pair{SurveyVolume::Kind::Death, false}));
  for (size_t i = 1; i < s.volumes.size(); ++i) EXPECT_LE(s.volumes[i - 1].s, s.volumes[i].s);
  // Piece 7 covers 25 to 26 along the road. Positions before the start or past the end give null,
  // so callers have to check.
  EXPECT_EQ(s.PieceAt(25.5f), &s.pieces[7]);
  EXPECT_EQ(s.PieceAt(-1), nullptr);
  EXPECT_EQ(s.PieceAt(1000), nullptr);
}

// Each rule at its edge: the layout that just keeps it, and the one that just breaks it.
TEST_F(LevelsToolRulesTest, RulesHoldAtTheirEdges) {
  struct Case {
    const char* what;
    std::vector<std::string> blocks;
    std::vector<std::string> faults;
  };
  // The list index is the slot, so the pad stands in slot 3, near the end of its piece. From slot
  // 1 the jump lands at 7.5, inside the gap that spans 4 to 8; two slots later the same jump comes
  // down at about 9.5, on the piece behind it.
  const std::string jumpAt3 = R"({"type": 1, "trigger": [0, 0, 0, 2]})";
  const std::string gap = R"({"type": 9})";
  const std::vector<Case> cases = {
      {"a jump pad in slot 3 clears a gap", {P, jumpAt3, gap, P, P}, {}},
      {"a jump pad in slot 1 falls short", {P, R"({"type": 1, "trigger": [0, 2]})", gap, P, P},
       {"level 1, entry 3: the jump lands 7.5 past its piece's start, where entry 4 is a gap"}},
      {"a big jump clears two gaps onto the second piece after them",
       {P, R"({"type": 1, "trigger": [0, 0, 0, 3]})", gap, gap, P, P, P}, {}},
      {"a jump lands on a step down", {P, jumpAt3, gap, R"({"type": 1, "altitude": -1})", P}, {}},
      {"two plain pieces between opposite feet",
       {R"({"type": 1, "barrier": [0, 1]})", P, P, R"({"type": 1, "trigger": [0, 6]})", P}, {}},
      {"one plain piece between opposite feet",
       {R"({"type": 1, "barrier": [0, 1]})", P, R"({"type": 1, "trigger": [0, 6]})", P},
       {"level 1, entries 2 and 4: a death volume in the middle (feet open) and death volumes at the sides (feet closed) "
        "need two plain pieces between them"}},
      {"the same feet back to back", {R"({"type": 1, "barrier": [0, 1]})", R"({"type": 1, "trigger": [0, 5]})", P}, {}},
      {"a speed-up far enough before a jump",
       Join({{R"({"type": 1, "trigger": [7]})"}, Repeat(P, 11), {jumpAt3, gap, P, P}}), {}},
      {"steps of a half and a whole unit", {R"({"type": 1, "altitude": 0.5})", R"({"type": 1, "altitude": -1})", P}, {}},
      {"a step of more than a unit", {R"({"type": 1, "altitude": 1.5})", P},
       {"level 1, entry 2: a step of 1.5 (steps go up or down by 0.5 to 1)"}},
      {"a gentle bend of ten pieces", Join({Repeat(R"({"type": 420})", 10), {P}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares the whole list, so an extra fault fails a case just as a missing one does; an empty
    // list means the layout keeps all the rules checked.
    EXPECT_EQ(app::CheckLevelRules(Survey(Level(c.blocks))), c.faults);
  }
}

TEST(LevelMapCanvasTest, FillsPolygonsByTheirAreaWithSmoothEdges) {
  app::MapCanvas canvas(40, 40, {0, 0, 0, 255});
  // A square of 10 by 10 whose edges fall between pixels. Its left edge at 5.5 cuts column 5 in
  // half, so those pixels should come out near 127 of 255.
  canvas.FillPolygon({{5.5f, 5.25f}, {15.5f, 5.25f}, {15.5f, 15.25f}, {5.5f, 15.25f}}, {255, 255, 255, 255});
  double covered = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) covered += canvas.At(x, y).r / 255.0;
  // White on black makes each pixel's red value its covered share, so the sum over the canvas is
  // the area, 10 x 10 = 100.
  EXPECT_NEAR(covered, 100, 1.0);
  EXPECT_EQ(canvas.At(10, 10).r, 255);
  EXPECT_GT(canvas.At(5, 10).r, 100);  // half covered
  EXPECT_LT(canvas.At(5, 10).r, 155);
  EXPECT_EQ(canvas.At(20, 10).r, 0);
}

TEST(LevelMapCanvasTest, WritesTextInItsFontAndMeasuresIt) {
  // At scale 2 each glyph advances 12 pixels, so the 13 characters measured next come to 156,
  // although the dash takes three bytes in UTF-8.
  app::MapCanvas canvas(200, 20, {0, 0, 0, 255});
  // The em dash of a title is one glyph.
  EXPECT_EQ(app::MapCanvas::TextWidth("Level 1 \xE2\x80\x94 Sky", 2), 13 * 12);
  // Text returns the width it drew, here two glyphs of 12 pixels.
  EXPECT_EQ(canvas.Text(1, 1, "A1", 2, {255, 255, 255, 255}), 24);
  // Counts fully white pixels alone, so a dot drawn with soft edges would lower the total below 28
  // x 4 = 112.
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) lit += canvas.At(x, y).r == 255;
  // A: 18 dots, 1: 10 dots, each 2 x 2 pixels.
  EXPECT_EQ(lit, (18 + 10) * 4);
}

}  // namespace
