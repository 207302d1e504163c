#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "core/StandaloneStage.h"
#include "util/ThemeScenery.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"

using game::ConfigError;
using game::GameConfig;
using game::GameLogic;

namespace {

constexpr float kEps = 1e-4f;

// Stands in for the pitch deformer: records every bending message it hears, with the
// piece it sits under and the argument's name.
struct Bend {
  std::string message;
  std::string piece;
  std::string previous;  // "none" for no previous piece
};
std::vector<Bend> g_bends;

class BendProbe : public rt::Component {
  RT_COMPONENT(BendProbe)

 public:
  static void Describe(rt::TypeBuilder<BendProbe>& b) {
    b.Message("PreparePitch", &BendProbe::PreparePitch);
    b.Message("DoPitch", &BendProbe::DoPitch);
  }
  void PreparePitch() { g_bends.push_back({"PreparePitch", PieceName(), ""}); }
  void DoPitch(rt::Ref<rt::GameObject> last) {
    g_bends.push_back({"DoPitch", PieceName(), last ? last->Name() : "none"});
  }

 private:
  std::string PieceName() const {
    rt::Transform* parent = GetTransform().Parent();
    return parent ? parent->GetGameObject().Name() : GetGameObject().Name();
  }
};

// A level list with one level of the given blocks (JSON text of the array).
std::string OneLevel(const std::string& blocks, const std::string& deadline = "-10") {
  return R"({"levels": [{"deadline": )" + deadline + R"(, "blocks": )" + blocks + "}]}";
}

// The road root and the two managers on the fixture templates of tests/fixtures/stage.
// Nothing is stepped: the build runs in the call, as the stage routine runs it.
class StageBuilderTest : public ::testing::Test {
 protected:
  StageBuilderTest() : m_runtime(Options()), m_stage(m_runtime) {
    game::RegisterGameTypes(m_runtime.GetTypes());
    m_runtime.GetTypes().Register<BendProbe>();
    m_config = &m_stage.Config();
    m_logic = &m_stage.Logic();
    m_root = &m_stage.Root();
    m_logic->SetBuildReport(&m_report);
    g_bends.clear();
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/stage";
    o.adNetwork = false;
    return o;
  }

  void Build(const std::string& levelText, int stage = 1) {
    m_config->InitFromText(levelText);
    m_logic->BuildStage(stage);
  }
  int Pieces() const { return m_root->GetTransform().ChildCount(); }
  rt::Transform& Piece(int i) const { return m_root->GetTransform().GetChild(i); }

  rt::Runtime m_runtime;
  game::StandaloneStage m_stage;
  GameConfig* m_config = nullptr;
  GameLogic* m_logic = nullptr;
  rt::GameObject* m_root = nullptr;
  game::StageBuildReport m_report;
};

TEST_F(StageBuilderTest, StageNumbersBeyondTheCountWrapOntoTheLevels) {
  std::string levels = R"({"levels": [)";
  for (int n = 1; n <= 20; ++n) {
    if (n > 1) levels += ",";
    levels += R"({"deadline": )";
    levels += std::to_string(-n);
    levels += R"(, "blocks": []})";
  }
  levels += "]}";
  struct Case {
    int stage;
    int level;
  };
  for (Case c : {Case{1, 1}, Case{20, 20}, Case{21, 1}, Case{45, 5}, Case{40, 20}}) {
    Build(levels, c.stage);
    EXPECT_EQ(m_report.level, c.level) << "stage " << c.stage;
    EXPECT_FLOAT_EQ(m_logic->GetDeadLine(), static_cast<float>(-c.level)) << "stage " << c.stage;
  }
}

TEST_F(StageBuilderTest, AnEmptyLevelListEndsTheBuildWithAnErrorInsteadOfDividingByZero) {
  m_config->InitFromText(R"({"levels": []})");
  EXPECT_EQ(m_config->GetLevelCount(), 0);
  for (int stage : {1, 3}) {
    try {
      m_logic->BuildStage(stage);
      FAIL() << "built stage " << stage << " of no levels";
    } catch (const ConfigError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("no levels"));
    }
  }
  EXPECT_EQ(Pieces(), 0);
}

TEST_F(StageBuilderTest, PiecesAreNamedByEntryAndAdvanceByTheirLength) {
  Build(OneLevel(R"([{"type": 1}, {"type": 77}, {"type": "1"}, {"type": 325}, {"type": 1.0}])"));
  ASSERT_EQ(Pieces(), 4);
  // The entry without a template leaves a 4-long empty stretch and keeps its index.
  EXPECT_EQ(Piece(0).GetGameObject().Name(), "Road_0");
  EXPECT_EQ(Piece(1).GetGameObject().Name(), "Road_2");
  EXPECT_EQ(Piece(2).GetGameObject().Name(), "Road_3");
  EXPECT_EQ(Piece(3).GetGameObject().Name(), "Road_4");
  EXPECT_THAT(Piece(1).Position(), Near3(rt::Vector3(0, 0, 8)));
  EXPECT_THAT(Piece(2).Position(), Near3(rt::Vector3(0, 0, 12)));
  // A short curve piece advances 1 and turns the road 2.5 degrees to the left.
  const float a = -2.5f * rt::Math::kDeg2Rad;
  EXPECT_THAT(Piece(3).Position(), Near3(rt::Vector3(std::sin(a), 0, 12 + std::cos(a))));
  EXPECT_NEAR(rt::Math::DeltaAngle(0, Piece(3).EulerAngles().y), -2.5f, 1e-3f);
  EXPECT_EQ(m_logic->GetBlockCount(), 4);
  ASSERT_EQ(m_report.missing.size(), 1u);
  EXPECT_EQ(m_report.missing[0].entry, 1);
  EXPECT_EQ(m_report.missing[0].path, "Level/Roads/Road_77");
}

TEST_F(StageBuilderTest, TheEndPieceEndsTheBuildWithoutItsSlots) {
  Build(OneLevel(R"([{"type": 1}, {"type": 100, "barrier": [7], "trigger": [3]}, {"type": 1}])"));
  EXPECT_EQ(Pieces(), 2);
  EXPECT_EQ(m_logic->GetBlockCount(), 2);
  EXPECT_EQ(Piece(1).ChildCount(), 3) << "only the template's own children";
  EXPECT_TRUE(m_report.ended);
}

TEST_F(StageBuilderTest, CurveRunsAreCountedOncePerRunFromItsFirstPiece) {
  struct Case {
    const char* blocks;
    std::vector<int> runs;  // pieces per run, in order
    int blockCount;
  };
  const Case cases[] = {
      {R"([{"type": 325}, {"type": 325}, {"type": 425}, {"type": 425}])", {2, 2}, 4},
      {R"([{"type": 325}, {"type": 1}, {"type": 325}])", {1, 1}, 3},
      {R"([{"type": 325}, {"type": 77}, {"type": 325}])", {2}, 2},   // no template: run stays open
      {R"([{"type": 325}, {"type": 0}, {"type": 325}])", {1, 1}, 2},  // placed 0: closes, not counted
  };
  for (const Case& c : cases) {
    g_bends.clear();
    m_stage.Clear();
    Build(OneLevel(c.blocks));
    std::vector<int> runs;
    for (const auto& run : m_report.curveRuns) {
      runs.push_back(run.pieces);
      // The table answers for the run's first piece only.
      rt::Transform* first = m_root->GetTransform().Find("Road_" + std::to_string(run.entry));
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(m_logic->GetTurnLength(first->GetGameObject().InstanceId()), run.pieces) << c.blocks;
    }
    EXPECT_EQ(runs, c.runs) << c.blocks;
    EXPECT_EQ(m_logic->GetBlockCount(), c.blockCount) << c.blocks;
  }
}

TEST_F(StageBuilderTest, ThirtySixShortLeftCurvesMakeOneRunAndAQuarterTurn) {
  std::string blocks = "[";
  for (int i = 0; i < 36; ++i) blocks += R"({"type": 325},)";
  blocks += R"({"type": 1}])";
  Build(OneLevel(blocks));
  ASSERT_EQ(Pieces(), 37);
  EXPECT_EQ(m_logic->GetTurnLength(Piece(0).GetGameObject().InstanceId()), 36);
  EXPECT_EQ(m_logic->GetTurnLength(Piece(1).GetGameObject().InstanceId()), 0);
  EXPECT_EQ(m_logic->GetBlockCount(), 37);
  // The straight piece after the run faces 90 degrees to the left.
  EXPECT_NEAR(rt::Math::DeltaAngle(0, Piece(36).EulerAngles().y), -90.0f, 1e-2f);
  // A stage built later starts a fresh table.
  const int firstId = Piece(0).GetGameObject().InstanceId();
  Build(OneLevel(R"([{"type": 1}])"));
  EXPECT_EQ(m_logic->GetTurnLength(firstId), 0);
}

TEST_F(StageBuilderTest, CornersTurnTheRoadAfterThePiece) {
  Build(OneLevel(R"([{"type": 190}, {"type": 1}, {"type": 290}, {"type": 1}])"));
  ASSERT_EQ(Pieces(), 4);
  // The corner itself faces +Z; the next piece starts 4 to the left, heading -90.
  EXPECT_THAT(Piece(0).Forward(), Near3(rt::Vector3(0, 0, 1)));
  EXPECT_THAT(Piece(1).Position(), Near3(rt::Vector3(-4, 0, 0)));
  EXPECT_THAT(Piece(1).Forward(), Near3(rt::Vector3(-1, 0, 0)));
  // A right corner at heading -90 faces -X itself and turns the road back to +Z.
  EXPECT_THAT(Piece(2).Forward(), Near3(rt::Vector3(-1, 0, 0)));
  EXPECT_THAT(Piece(3).Position(), Near3(rt::Vector3(-8, 0, 4)));
  EXPECT_THAT(Piece(3).Forward(), Near3(rt::Vector3(0, 0, 1)));
}

TEST_F(StageBuilderTest, TheTurnOfATypeComesFromItsBandAndStopsAtItsEdges) {
  struct Case {
    int type;
    float turn;
  };
  // None of these has a template: the empty stretch turns the road all the same.
  const Case cases[] = {{101, -1},   {199, -99},  {200, 0},   {201, 1},     {299, 99},  {300, 0},
                        {301, -0.1f}, {399, -9.9f}, {400, 0}, {401, 0.1f}, {499, 9.9f}, {500, 0}};
  for (const Case& c : cases) {
    m_stage.Clear();
    Build(OneLevel(R"([{"type": )" + std::to_string(c.type) + R"(}, {"type": 1}])"));
    ASSERT_EQ(Pieces(), 1) << c.type;
    const float a = c.turn * rt::Math::kDeg2Rad;
    EXPECT_THAT(Piece(0).Position(), Near3(rt::Vector3(4 * std::sin(a), 0, 4 * std::cos(a)))) << c.type;
    EXPECT_NEAR(rt::Math::DeltaAngle(0, Piece(0).EulerAngles().y), c.turn, 1e-3f) << c.type;
  }
}

TEST_F(StageBuilderTest, PitchTiltsThePieceAndItsAdvanceAndAltitudeRaisesIt) {
  // Heading +90 (after a right corner), then a piece pitched 10 degrees downhill.
  Build(OneLevel(R"([{"type": 290}, {"type": 1, "pitch": 10}, {"type": 1, "altitude": 0.5}, {"type": 1}])"));
  ASSERT_EQ(Pieces(), 4);
  const float p = 10 * rt::Math::kDeg2Rad;
  EXPECT_THAT(Piece(1).Position(), Near3(rt::Vector3(4, 0, 0)));
  EXPECT_THAT(Piece(1).Forward(), Near3(rt::Vector3(std::cos(p), -std::sin(p), 0)));
  const rt::Vector3 afterSlope(4 + 4 * std::cos(p), -4 * std::sin(p), 0);
  // The step is placed 0.5 higher and the road goes on from that height.
  EXPECT_THAT(Piece(2).Position(), Near3(afterSlope + rt::Vector3(0, 0.5f, 0)));
  EXPECT_THAT(Piece(3).Position(), Near3(afterSlope + rt::Vector3(4, 0.5f, 0)));
}

TEST_F(StageBuilderTest, BendingReachesSlopesAndTheirNextPieceUnlessStepped) {
  struct Case {
    const char* blocks;
    std::vector<std::string> bent;  // "piece<-previous" per DoPitch
  };
  const Case cases[] = {
      {R"([{"type": 1}, {"type": 1, "pitch": 0.01}, {"type": 1}])", {}},
      {R"([{"type": 1, "pitch": 0.005}])", {}},
      {R"([{"type": 1}, {"type": 1, "pitch": 0.02}, {"type": 1}])", {"Road_1<-Road_0", "Road_2<-Road_1"}},
      {R"([{"type": 1, "pitch": -3}, {"type": 1, "altitude": 0.5}])", {"Road_0<-none"}},
      {R"([{"type": 1}, {"type": 5, "altitude": 0.5}, {"type": 6, "altitude": -0.009}])", {"Road_2<-Road_1"}},
      {R"([{"type": 1, "pitch": 4}, {"type": 77}, {"type": 1}])", {"Road_0<-none"}},
  };
  for (const Case& c : cases) {
    m_stage.Clear();
    g_bends.clear();
    Build(OneLevel(c.blocks));
    std::vector<std::string> bent;
    for (size_t i = 0; i < g_bends.size(); ++i) {
      if (g_bends[i].message != "DoPitch") continue;
      // Every receiver below the piece hears PreparePitch first, then DoPitch.
      bent.push_back(g_bends[i].piece + "<-" + g_bends[i].previous);
    }
    // Two receivers per piece ("road" and "roadTwo").
    std::vector<std::string> once;
    for (size_t i = 0; i < bent.size(); i += 2) once.push_back(bent[i]);
    EXPECT_EQ(once, c.bent) << c.blocks;
    for (size_t i = 0; i + 1 < g_bends.size(); i += 4) {
      EXPECT_EQ(g_bends[i].message, "PreparePitch");
      EXPECT_EQ(g_bends[i + 2].message, "DoPitch");
    }
  }
}

TEST_F(StageBuilderTest, BarrierAndTriggerSlotsStandForwardOfTheTemplatesPlace) {
  Build(OneLevel(R"([{"type": 1, "pitch": 2, "barrier": [0, 0, 7], "trigger": [3, 0]}, {"type": 1, "barrier": []}])"));
  ASSERT_EQ(Pieces(), 2);
  rt::Transform& piece = Piece(0);
  ASSERT_EQ(piece.ChildCount(), 5);  // three of the template, a barrier, a trigger
  rt::Transform& barrier = piece.GetChild(3);
  EXPECT_EQ(barrier.GetGameObject().Name(), "Barrier7");
  // Turned 90 degrees in the template, so its own forward is the piece's +X.
  EXPECT_THAT(barrier.LocalPosition(), Near3(rt::Vector3(3, 0.5f, 0.25f)));
  EXPECT_THAT(piece.GetChild(4).LocalPosition(), Near3(rt::Vector3(0, 0, 1)));
  EXPECT_EQ(Piece(1).ChildCount(), 3);
  // Barriers come after the bending messages and never hear them: two pieces, two
  // receivers each, two messages.
  EXPECT_EQ(g_bends.size(), 8u);
  EXPECT_EQ(m_report.barriers, 1);
  EXPECT_EQ(m_report.triggers, 1);
}

TEST_F(StageBuilderTest, AFaultEndsTheBuildAtItsEntryAndKeepsWhatWasPlaced) {
  struct Case {
    const char* bad;  // the third entry
    int placed;       // pieces left under the root
    int counted;
    const char* says;
  };
  const Case cases[] = {
      {R"(7)", 2, 2, "entry 2: not an object"},
      {R"({"pitch": 1})", 2, 2, "entry 2: no \"type\""},
      {R"({"type": 5.5})", 2, 2, "\"type\" 5.5 is not a 32-bit integer"},
      {R"({"type": 1099511627776})", 2, 2, "not a 32-bit integer"},
      {R"({"type": "one"})", 2, 2, "not a 32-bit integer"},
      {R"({"type": true})", 2, 2, "not a 32-bit integer"},
      {R"({"type": 1, "pitch": null})", 2, 2, "\"pitch\" null is not a number"},
      {R"({"type": 1, "altitude": "high"})", 2, 2, "\"altitude\""},
      // Slot faults come after the piece is placed and counted.
      {R"({"type": 325, "barrier": 7})", 3, 3, "\"barrier\" is not a list"},
      {R"({"type": 1, "trigger": [3, "x"]})", 3, 3, "\"trigger\"[1]"},
  };
  for (const Case& c : cases) {
    m_stage.Clear();
    m_config->InitFromText(OneLevel(std::string(R"([{"type": 1}, {"type": 1}, )") + c.bad + R"(, {"type": 1}])"));
    try {
      m_logic->BuildStage(1);
      ADD_FAILURE() << "no fault for " << c.bad;
    } catch (const ConfigError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr(c.says)) << c.bad;
      EXPECT_THAT(e.what(), testing::HasSubstr("level 1, entry 2: ")) << c.bad;
    }
    EXPECT_EQ(Pieces(), c.placed) << c.bad;
    EXPECT_EQ(m_logic->GetBlockCount(), c.counted) << c.bad;
  }
}

TEST_F(StageBuilderTest, ABuildThatFailsEarlyKeepsNoFindingsOfTheBuildBefore) {
  m_config->InitFromText(R"({"levels": [
      {"deadline": -10, "blocks": [{"type": 325}, {"type": 77, "barrier": [9]}, {"type": 1, "barrier": [7]}]},
      {"blocks": [{"type": 1}]}]})");
  m_logic->BuildStage(1);
  ASSERT_EQ(m_report.missing.size(), 1u);
  ASSERT_EQ(m_report.curveRuns.size(), 1u);
  // Level 2 fails at its deadline, before any piece: the report is of level 2 alone.
  EXPECT_THROW(m_logic->BuildStage(2), ConfigError);
  EXPECT_EQ(m_report.level, 2);
  EXPECT_EQ(m_report.placed, 0);
  EXPECT_EQ(m_report.barriers, 0);
  EXPECT_TRUE(m_report.missing.empty());
  EXPECT_TRUE(m_report.curveRuns.empty());
  EXPECT_EQ(m_report.entries, 0);
  EXPECT_FALSE(m_report.ended);
}

TEST_F(StageBuilderTest, TheLowestRoadCountsWhereAPieceEnds) {
  struct Case {
    const char* blocks;
    float lowest;
  };
  const float slope = -4 * std::sin(10 * rt::Math::kDeg2Rad);
  const Case cases[] = {
      {R"([{"type": 1}, {"type": 1, "pitch": 10}])", slope},  // the last piece runs downhill
      {R"([{"type": 1, "pitch": 10}, {"type": 100}])", slope},
      {R"([{"type": 1, "pitch": -10}, {"type": 1}])", 0},
      {R"([{"type": 1}, {"type": 1, "altitude": -2}])", -2},
      {R"([{"type": 77, "pitch": 10}, {"type": 1}])", slope},  // only placed pieces count
  };
  for (const Case& c : cases) {
    m_stage.Clear();
    Build(OneLevel(c.blocks));
    EXPECT_NEAR(m_report.lowest, c.lowest, kEps) << c.blocks;
  }
}

TEST_F(StageBuilderTest, WithoutARoadRootTheBuildFailsAtTheFirstPieceWithATemplate) {
  m_root->SetTag("Untagged");
  m_config->InitFromText(OneLevel(R"([{"type": 77}, {"type": 78}])"));
  EXPECT_NO_THROW(m_logic->BuildStage(1));
  m_config->InitFromText(OneLevel(R"([{"type": 77}, {"type": 1}])"));
  EXPECT_THROW(m_logic->BuildStage(1), ConfigError);
  EXPECT_EQ(Pieces(), 0);
}

TEST_F(StageBuilderTest, LevelsWithoutBlocksPlaceNothing) {
  m_config->InitFromText(OneLevel("[]"));
  EXPECT_NO_THROW(m_logic->BuildStage(1));
  m_config->InitFromText(OneLevel("null"));
  EXPECT_THROW(m_logic->BuildStage(1), ConfigError);
  EXPECT_EQ(Pieces(), 0);
}

TEST_F(StageBuilderTest, AThemeIsPlacedUnderTheRootBeforeThePiecesAndNeverBent) {
  m_config->InitFromText(R"({"levels": [{"deadline": -10, "theme": "Dusk", "blocks": [{"type": 5}, {"type": 1}]}]})");
  rt::LogCapture log;
  m_logic->BuildStage(1);
  EXPECT_EQ(log.ErrorCount(), 0);
  ASSERT_EQ(Pieces(), 3);
  EXPECT_EQ(Piece(0).GetGameObject().Name(), "ThemeDusk");
  EXPECT_THAT(Piece(0).Position(), Near3(rt::Vector3(0, 0, 0)));
  EXPECT_EQ(Piece(1).GetGameObject().Name(), "Road_0");
  // The theme counts for nothing and hears none of the pieces' bending.
  EXPECT_EQ(m_logic->GetBlockCount(), 2);
  EXPECT_EQ(m_report.placed, 2);
  for (const Bend& b : g_bends) EXPECT_NE(b.piece, "ThemeDusk") << b.message;
}

TEST_F(StageBuilderTest, AThemeThatCannotBeHadChangesOnlyTheLook) {
  struct Case {
    const char* theme;  // the level's "theme" member, or "" for none
    int errors;
    const char* says;
  };
  const Case cases[] = {
      {"", 0, ""},
      {R"("theme": "Nowhere", )", 1, "theme template Level/Themes/Nowhere is missing"},
      {R"("theme": 7, )", 1, "level 1: \"theme\" is not a name"},
  };
  for (const Case& c : cases) {
    m_stage.Clear();
    m_config->InitFromText(std::string(R"({"levels": [{"deadline": -10, )") + c.theme +
                           R"("blocks": [{"type": 1}, {"type": 100}]}]})");
    rt::LogCapture log;
    EXPECT_NO_THROW(m_logic->BuildStage(1)) << c.theme;
    EXPECT_EQ(log.ErrorCount(), c.errors) << c.theme;
    if (c.errors) {
      EXPECT_TRUE(log.Contains(c.says)) << c.theme;
    }
    EXPECT_EQ(Pieces(), 2) << c.theme;
    EXPECT_EQ(Piece(0).GetGameObject().Name(), "Road_0") << c.theme;
    EXPECT_TRUE(m_report.ended) << c.theme;
  }
}

// Scenery beside a road with a quarter turn: offsets from 0 on, so the clearance has spots
// to refuse.
TEST_F(StageBuilderTest, ThemeSceneryStandsClearOfTheRoadAndTheSameEveryBuild) {
  std::string blocks = "[";
  for (int i = 0; i < 10; ++i) blocks += R"({"type": 1}, )";
  for (int i = 0; i < 36; ++i) blocks += R"({"type": 325}, )";
  for (int i = 0; i < 10; ++i) blocks += R"({"type": 1}, )";
  blocks += R"({"type": 100}])";
  const std::string level = R"({"levels": [{"deadline": -10, "theme": "Grove", "blocks": )" + blocks + "}]}";
  const auto build = [&] {
    m_stage.Clear();
    Build(level);
    m_runtime.Step(1.0f / 60);  // the scenery's start step
    rt::Transform& theme = Piece(0);
    EXPECT_EQ(theme.GetGameObject().Name(), "ThemeGrove");
    auto scenery = theme.GetGameObject().GetComponentInChildren<game::ThemeScenery>();
    EXPECT_TRUE(scenery);
    std::vector<rt::Vector3> at;
    if (!scenery) return at;
    EXPECT_EQ(scenery->Placed(), scenery->GetTransform().ChildCount());
    const rt::Transform& holder = scenery->GetTransform();
    for (int i = 0; i < holder.ChildCount(); ++i) at.push_back(holder.GetChild(i).Position());
    return at;
  };
  rt::LogCapture log;
  const std::vector<rt::Vector3> first = build();
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("prop template Level/Scenery/Nowhere is missing"));
  EXPECT_GT(first.size(), 5u);
  EXPECT_LE(first.size(), 25u);
  for (const rt::Vector3& p : first) {
    EXPECT_NEAR(p.y, -5, kEps);
    for (int i = 1; i < Pieces(); ++i) {
      // Every piece is at most 4 long.
      const rt::Vector3 a = Piece(i).Position(), b = a + Piece(i).Forward() * 4.0f;
      const rt::Vector2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
      const float t = std::clamp(glm::dot(ap, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
      EXPECT_GE(glm::length(ap - ab * t), 4 - kEps) << Piece(i).GetGameObject().Name();
    }
  }
  const std::vector<rt::Vector3> second = build();
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_THAT(second[i], Near3(first[i])) << i;
}

}  // namespace
