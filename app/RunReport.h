#pragma once
// What a headless run reports: a line per stage in the log and, with --report, one JSON
// object (member names in docs/headless.md). The report holds only what the game did, so
// that a replay gives it again byte for byte; time and memory go to the log's last line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct StageResult {
  int stage = 0;
  /// "victory", "death" or "timeout".
  std::string outcome = "timeout";
  /// Gold picked up and blocks passed in the run, at the outcome.
  int gold = 0;
  int blocks = 0;
  /// Counted pieces of the stage.
  int blockCount = 0;
  /// From the start click to the outcome.
  uint64_t frames = 0;
  double gameSeconds = 0;
  /// The saved gold when the stage's entry ends (after its bonus video, if any).
  int goldTotal = 0;
  /// Presses of the built-in player; -1 when it did not play.
  int presses = -1;
  /// Revives in this run of the stage (REVIVE tapped); the entry goes on after each.
  int revives = 0;
  /// BONUS VIDEO tapped on the victory screen (--bonus); the members below only then.
  bool bonusTapped = false;
  /// The meter's multiplier where the arrow stood at the tap.
  int multiplier = 0;
  /// Gold the video added to the saved total.
  int bonusGold = 0;
  /// Game time from the tap until the waiting panel went.
  double bonusWaitSeconds = 0;
  /// BONUS VIDEO still shown once the video was over (nothing granted).
  bool bonusButtonShown = false;
  /// The character's model when START was tapped; empty when it was not.
  std::string skin;
  /// Why the stage could not be played; empty when it was.
  std::string error;
};

/// The shop visit of --shop.
struct ShopVisit {
  /// Tabs and cells tapped, of the script.
  int taps = 0;
  /// Taps that brought up the waiting panel for a video.
  int videos = 0;
  /// The saved gold when the shop opened and when it closed.
  int goldBefore = 0;
  int goldAfter = 0;
  /// The character's model when the shop closed.
  std::string skin;
};

struct RunReport {
  std::vector<StageResult> stages;
  uint64_t frames = 0;
  double gameSeconds = 0;
  /// The saved gold at the end of the run.
  int goldTotal = 0;
  /// Revives of all stages.
  int revives = 0;
  /// Set when --shop visited the shop.
  std::optional<ShopVisit> shop;
};

/// "stage 2: victory, 11 gold, 104/104 blocks, 61.2 s", then ", 1 revive" and
/// ", bonus x5 +44 gold" when there were any.
std::string StageLine(const StageResult& r);
/// "shop: 3 taps, 1 video, gold 11 -> 1, wearing Robo".
std::string ShopLine(const ShopVisit& visit);
/// The report as JSON text, members in a fixed order.
std::string ReportJson(const RunReport& report);
/// Writes the JSON to the file; false with `error` set when it cannot.
bool WriteReport(const RunReport& report, const std::filesystem::path& file, std::string& error);
/// Peak resident memory of this process so far, in KB.
long PeakRssKb();

}  // namespace app
