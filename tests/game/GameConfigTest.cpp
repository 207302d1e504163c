// The level list as the loader reads it: values through their text, the queries of a
// level, and the faults of a list that fail only the queries that meet them.

#include "core/GameConfig.h"

#include <gtest/gtest.h>

#include <optional>

#include "SceneTestContext.h"
#include "TempDir.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Json.h"

using game::ConfigError;
using game::GameConfig;

namespace {

// The level list as the loader reads it.
class GameConfigTest : public ::testing::Test {
 protected:
  GameConfigTest() : m_runtime(Options()) {
    m_config = &m_runtime.GetScene().CreateObject("Config").AddComponent<GameConfig>();
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_TEST_FIXTURES "/stage";
    o.adNetwork = false;
    return o;
  }
  rt::Runtime m_runtime;
  GameConfig* m_config = nullptr;
};

TEST_F(GameConfigTest, ValuesConvertThroughTheirText) {
  auto value = [](const char* text) {
    std::optional<rt::JsonValue> v = rt::Json::Read(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(rt::JsonValue());
  };
  for (const char* ok : {"5", "5.0", "\"5\"", "5e0", "\"+5\""}) EXPECT_EQ(game::ConfigInt32(value(ok), "type"), 5) << ok;
  for (const char* bad : {"5.5", "1099511627776", "\"5 \"", "true", "null", "[5]", "{}", "\"\"", "2147483648"})
    EXPECT_THROW(game::ConfigInt32(value(bad), "type"), ConfigError) << bad;
  for (const char* ok : {"-12", "-12.0", "\"-12\""}) EXPECT_FLOAT_EQ(game::ConfigFloat(value(ok), "deadline"), -12.0f) << ok;
  for (const char* bad : {"null", "\"deep\"", "false", "\"1e400\""})
    EXPECT_THROW(game::ConfigFloat(value(bad), "deadline"), ConfigError) << bad;
}

TEST_F(GameConfigTest, QueriesOfThreeLevels) {
  m_config->InitFromText(R"({"levels": [
      {"deadline": -1, "blocks": [{"type": 1}]},
      {"deadline": -2, "blocks": null},
      {"deadline": "-3", "blocks": [{"type": 1}, {"type": 2}], "name": "ignored"}]})");
  EXPECT_EQ(m_config->GetLevelCount(), 3);
  EXPECT_FLOAT_EQ(m_config->GetLevelDeadLine(5), -3.0f);
  EXPECT_FLOAT_EQ(m_config->GetLevelDeadLine(1), -1.0f);
  EXPECT_THROW(m_config->GetLevelDeadLine(0), ConfigError);
  EXPECT_EQ(m_config->GetLevelBlockList(5), nullptr);
  EXPECT_EQ(m_config->GetLevelBlockList(0), nullptr);
  EXPECT_EQ(m_config->GetLevelBlockList(2), nullptr);
  ASSERT_NE(m_config->GetLevelBlockList(3), nullptr);
  EXPECT_EQ(m_config->GetLevelBlockList(3)->size(), 2u);
}

TEST_F(GameConfigTest, FaultsOfTheListFailTheQueriesThatMeetThem) {
  struct Case {
    const char* text;
    bool countFails;
    bool deadlineFails;  // of level 1
    bool blocksFail;     // of level 1
  };
  const Case cases[] = {
      {"not json", true, true, true},
      {"[1, 2]", true, true, true},
      {R"({"stages": []})", true, true, true},
      {R"({"levels": {}})", true, true, true},
      {R"({"levels": []})", false, true, false},  // count 0; level 1 is out of range: none
      {R"({"levels": [7]})", false, true, true},
      {R"({"levels": [{"blocks": []}]})", false, true, false},
      {R"({"levels": [{"deadline": -5}]})", false, false, true},
      {R"({"levels": [{"deadline": "low", "blocks": []}]})", false, true, false},
  };
  for (const Case& c : cases) {
    rt::LogCapture log;
    m_config->InitFromText(c.text);
    auto fails = [](auto&& fn) {
      try {
        fn();
        return false;
      } catch (const ConfigError&) {
        return true;
      }
    };
    EXPECT_EQ(fails([&] { m_config->GetLevelCount(); }), c.countFails) << c.text;
    EXPECT_EQ(fails([&] { m_config->GetLevelDeadLine(1); }), c.deadlineFails) << c.text;
    EXPECT_EQ(fails([&] { m_config->GetLevelBlockList(1); }), c.blocksFail) << c.text;
  }
}

TEST_F(GameConfigTest, InitReadsTheResourceAndFailsWithoutIt) {
  // This runtime's assets folder has no config/level.
  EXPECT_THROW(m_config->Init(), ConfigError);
  rt::Runtime shipped(gametest::SceneTestContext::ShippedAssets());
  GameConfig& config = shipped.GetScene().CreateObject("Config").AddComponent<GameConfig>();
  config.Init();
  EXPECT_GE(config.GetLevelCount(), 3);
}

// The list read ahead is taken only while the file still holds what was read; else Init
// parses what it reads itself. Either way the same levels and the same lines.
TEST(GameConfigReadAheadTest, InitAnswersAsWithoutTheReadAhead) {
  struct Case {
    const char* before;
    const char* after;  // the file when Init runs
    int levels;         // -1: not loaded
    const char* line;   // an error line it logs, or ""
  };
  const Case cases[] = {
      {R"({"levels": [{}, {}]})", R"({"levels": [{}, {}]})", 2, ""},
      {R"({"levels": [{}, {}]})", R"({"levels": [{}, {}, {}]})", 3, ""},
      {"\xEF\xBB\xBF{\"levels\": [{}]}", "\xEF\xBB\xBF{\"levels\": [{}]}", 1, ""},
      {R"({"levels": [{}]})", "{ not json", -1, "is not valid JSON"},
      {"[1]", "[1]", -1, "is not a JSON object"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir("levels");
    dir.Write("config/level.json", c.before);
    rt::RuntimeOptions o;
    o.assetsDir = dir.Path();
    o.adNetwork = false;
    rt::Runtime runtime(o);
    GameConfig::Prefetch(runtime.GetAssets());
    dir.Write("config/level.json", c.after);
    GameConfig& config = runtime.GetScene().CreateObject("Config").AddComponent<GameConfig>();
    rt::LogCapture log;
    config.Init();
    if (c.levels < 0) {
      EXPECT_THROW(config.GetLevelCount(), ConfigError) << c.after;
    } else {
      EXPECT_EQ(config.GetLevelCount(), c.levels) << c.after;
    }
    EXPECT_EQ(log.ErrorCount(), *c.line ? 1 : 0) << c.after;
    if (*c.line) EXPECT_TRUE(log.Contains(c.line)) << c.after;
  }
}

}  // namespace
