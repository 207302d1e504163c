/*
 * Checks the two forms in which a run's results are given: one line of text for a stage or a shop
 * visit, and a JSON report of the whole run. Both are made from the same plain structs, filled by
 * hand here, so no game runs. Much of the checking is about members that must be absent until
 * something happened, because readers of the report depend on its fixed names.
 */
#include "RunReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {
using app::RunReport;
using app::StageResult;

StageResult Stage2() {
  StageResult r;
  r.stage = 2;
  r.outcome = "victory";
  r.gold = 11;
  r.blocks = 104;
  r.blockCount = 104;
  r.frames = 3672;
  // Just below 61.2 so that rounding shows: the text line keeps one decimal and the JSON three,
  // and both must give 61.2.
  r.gameSeconds = 61.19999;
  r.goldTotal = 30;
  return r;
}

TEST(RunReportTest, StageLine) {
  EXPECT_EQ(app::StageLine(Stage2()), "stage 2: victory, 11 gold, 104/104 blocks, 61.2 s");
  StageResult bad = Stage2();
  bad.outcome = "timeout";
  // A non-empty error is added in brackets after the usual figures, not in place of them.
  bad.error = "the stage was not ready to start after 10 s";
  EXPECT_EQ(app::StageLine(bad),
            "stage 2: timeout, 11 gold, 104/104 blocks, 61.2 s (the stage was not ready to start after 10 s)");
  // Revives and a bonus video only when there were any.
  StageResult more = Stage2();
  more.revives = 1;
  more.bonusTapped = true;
  more.multiplier = 5;
  more.bonusGold = 44;
  EXPECT_EQ(app::StageLine(more), "stage 2: victory, 11 gold, 104/104 blocks, 61.2 s, 1 revive, bonus x5 +44 gold");
  more.revives = 2;
  // The bonus part depends on the tap, not on the gold: a bonus of 0 is still written as +0.
  more.bonusGold = 0;
  EXPECT_EQ(app::StageLine(more), "stage 2: victory, 11 gold, 104/104 blocks, 61.2 s, 2 revives, bonus x5 +0 gold");
}

TEST(RunReportTest, JsonKeepsTheFixedMemberNames) {
  RunReport report;
  report.stages = {Stage2()};
  report.frames = 3800;
  report.gameSeconds = 63.3333333;
  report.goldTotal = 30;
  // ordered_json keeps members in file order, so the comparison of top checks their order as well
  // as their names.
  auto j = nlohmann::ordered_json::parse(app::ReportJson(report));
  std::vector<std::string> top;
  for (auto& [k, v] : j.items()) top.push_back(k);
  // Only what the game did: the machine's time and memory would differ between replays.
  EXPECT_EQ(top, (std::vector<std::string>{"stages", "frames", "game_seconds", "gold_total", "revives"}));
  const auto& s = j["stages"][0];
  EXPECT_EQ(s["stage"], 2);
  EXPECT_EQ(s["outcome"], "victory");
  EXPECT_EQ(s["gold"], 11);
  EXPECT_EQ(s["blocks"], 104);
  EXPECT_EQ(s["block_count"], 104);
  EXPECT_EQ(s["frames"], 3672);
  EXPECT_EQ(s["game_seconds"], 61.2);
  EXPECT_FALSE(s.contains("presses"));  // only when the built-in player played
  EXPECT_FALSE(s.contains("error"));
  EXPECT_EQ(s["revives"], 0);
  EXPECT_FALSE(s.contains("multiplier"));  // only when BONUS VIDEO was tapped
  EXPECT_FALSE(s.contains("bonus_gold"));
  EXPECT_EQ(j["game_seconds"], 63.333);

  report.stages[0].bonusTapped = true;
  report.stages[0].multiplier = 5;
  report.stages[0].bonusGold = 44;
  // Rounded, not cut off, to three decimals: 2.31666 becomes 2.317.
  report.stages[0].bonusWaitSeconds = 2.31666;
  // A false value must still be written once the bonus was tapped, not left out like an unused
  // member.
  report.stages[0].bonusButtonShown = false;
  j = nlohmann::ordered_json::parse(app::ReportJson(report));
  EXPECT_EQ(j["stages"][0]["multiplier"], 5);
  EXPECT_EQ(j["stages"][0]["bonus_gold"], 44);
  EXPECT_EQ(j["stages"][0]["bonus_wait_seconds"], 2.317);
  EXPECT_EQ(j["stages"][0]["bonus_button_shown"], false);
}

TEST(RunReportTest, ShopVisitAndSkin) {
  RunReport report;
  report.stages = {Stage2()};
  auto j = nlohmann::ordered_json::parse(app::ReportJson(report));
  EXPECT_FALSE(j.contains("shop"));  // only with --shop
  EXPECT_FALSE(j["stages"][0].contains("skin"));  // only once START was tapped

  report.stages[0].skin = "Robo";
  // Filled by position: taps, videos, gold before, gold after, skin.
  report.shop = app::ShopVisit{3, 1, 11, 1, "Robo"};
  j = nlohmann::ordered_json::parse(app::ReportJson(report));
  EXPECT_EQ(j["stages"][0]["skin"], "Robo");
  EXPECT_EQ(j["shop"], nlohmann::ordered_json::parse(
                           R"({"taps": 3, "videos": 1, "gold_before": 11, "gold_after": 1, "skin": "Robo"})"));
  EXPECT_EQ(app::ShopLine(*report.shop), "shop: 3 taps, 1 video, gold 11 -> 1, wearing Robo");
  // With no videos their count is left out, and a single tap is written in the singular.
  EXPECT_EQ(app::ShopLine(app::ShopVisit{1, 0, 5, 5, ""}), "shop: 1 tap, gold 5 -> 5, wearing nothing");
}

}  // namespace
