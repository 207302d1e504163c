/*
 * Turns the results of a run into text: one-line summaries for the log and an indented JSON
 * document, which WriteReport puts in a file. The formatters only read the structs passed in and
 * share no state, so they can be called in any order. Stage details that do not apply are left
 * out, so a reader of the JSON must expect those keys to be absent.
 */
#include "RunReport.h"

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

namespace app {
namespace {

// To `places` decimals; dividing the whole number keeps the text short ("38.517").
double Rounded(double v, int places) {
  // With 3 places, 38.51672 becomes 38516.72, rounds to 38517 and divides back to 38.517; halves
  // round away from zero.
  double scale = std::pow(10.0, places);
  return std::round(v * scale) / scale;
}

}  // namespace

std::string StageLine(const StageResult& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", r.gameSeconds);
  std::string line = "stage " + std::to_string(r.stage) + ": " + r.outcome + ", " + std::to_string(r.gold) + " gold, " +
                     std::to_string(r.blocks) + "/" + std::to_string(r.blockCount) + " blocks, " + seconds + " s";
  if (r.revives > 0) line += ", " + std::to_string(r.revives) + (r.revives == 1 ? " revive" : " revives");
  if (r.bonusTapped) line += ", bonus x" + std::to_string(r.multiplier) + " +" + std::to_string(r.bonusGold) + " gold";
  if (!r.error.empty()) line += " (" + r.error + ")";
  return line;
}

std::string ShopLine(const ShopVisit& visit) {
  std::string line = "shop: " + std::to_string(visit.taps) + (visit.taps == 1 ? " tap" : " taps");
  if (visit.videos > 0) line += ", " + std::to_string(visit.videos) + (visit.videos == 1 ? " video" : " videos");
  line += ", gold " + std::to_string(visit.goldBefore) + " -> " + std::to_string(visit.goldAfter) + ", wearing " +
          (visit.skin.empty() ? std::string("nothing") : visit.skin);
  return line;
}

std::string ReportJson(const RunReport& report) {
  nlohmann::ordered_json stages = nlohmann::ordered_json::array();
  for (const StageResult& r : report.stages) {
    nlohmann::ordered_json s;
    s["stage"] = r.stage;
    s["outcome"] = r.outcome;
    s["gold"] = r.gold;
    s["blocks"] = r.blocks;
    s["block_count"] = r.blockCount;
    s["frames"] = r.frames;
    s["game_seconds"] = Rounded(r.gameSeconds, 3);
    s["gold_total"] = r.goldTotal;
    // Zero is still written: it means the player ran without pressing, while -1 drops the key.
    if (r.presses >= 0) s["presses"] = r.presses;
    s["revives"] = r.revives;
    if (!r.skin.empty()) s["skin"] = r.skin;
    if (r.bonusTapped) {
      s["multiplier"] = r.multiplier;
      s["bonus_gold"] = r.bonusGold;
      s["bonus_wait_seconds"] = Rounded(r.bonusWaitSeconds, 3);
      s["bonus_button_shown"] = r.bonusButtonShown;
    }
    if (!r.error.empty()) s["error"] = r.error;
    stages.push_back(std::move(s));
  }
  nlohmann::ordered_json j;
  j["stages"] = std::move(stages);
  j["frames"] = report.frames;
  j["game_seconds"] = Rounded(report.gameSeconds, 3);
  j["gold_total"] = report.goldTotal;
  j["revives"] = report.revives;
  // No shop key at all means no visit; after a visit its skin is written even when empty, unlike a
  // stage's.
  if (report.shop) {
    nlohmann::ordered_json shop;
    shop["taps"] = report.shop->taps;
    shop["videos"] = report.shop->videos;
    shop["gold_before"] = report.shop->goldBefore;
    shop["gold_after"] = report.shop->goldAfter;
    shop["skin"] = report.shop->skin;
    j["shop"] = std::move(shop);
  }
  // dump throws on a string that is not valid UTF-8, so names and error texts must be.
  return j.dump(2) + "\n";
}

bool WriteReport(const RunReport& report, const std::filesystem::path& file, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = std::strerror(errno);
    return false;
  }
  out << ReportJson(report);
  // Buffered output may fail only when it reaches the file, for example on a full disk; flushing
  // first lets the check below see that, which the destructor would swallow.
  out.flush();
  if (!out) {
    error = "write failed";
    return false;
  }
  return true;
}

long PeakRssKb() {
  rusage usage{};
  // Zero stands for an unknown peak.
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_maxrss;  // KB on Linux
}

}  // namespace app
