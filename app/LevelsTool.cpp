#include "LevelsTool.h"

#include <cstdio>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "GameRun.h"
#include "LevelMap.h"
#include "LevelWatch.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "core/StandaloneStage.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Text.h"

namespace app {
namespace {

std::string Curves(const std::vector<game::StageBuildReport::CurveRun>& runs) {
  std::string text;
  for (const auto& run : runs) {
    text += text.empty() ? " [" : ", ";
    text += std::to_string(run.pieces) + " x " + std::to_string(run.type) + " at entry " + std::to_string(run.entry);
  }
  return runs.empty() ? text : text + "]";
}

}  // namespace

int RunLevelsTool(const Options& options, const char* argv0) {
  if (options.mapLevel > 0) return RunLevelMap(options, argv0);
  rt::RuntimeOptions ro;
  ro.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir(argv0) : options.assetsDir;
  ro.adNetwork = false;  // no data folder either: nothing is saved
  rt::Runtime runtime(ro);
  game::RegisterGameTypes(runtime.GetTypes());

  game::StandaloneStage stage(runtime);
  game::GameConfig& config = stage.Config();
  game::GameLogic& logic = stage.Logic();
  game::StageBuildReport report;
  logic.SetBuildReport(&report);

  int faults = 0;
  auto fault = [&](const std::string& line) {
    std::printf("  fault: %s\n", line.c_str());
    ++faults;
  };

  // Lines the runtime logs while building (refused templates, messages nobody hears).
  rt::LogCapture log;
  int levels = 0;
  try {
    config.Init();
    levels = config.GetLevelCount();
  } catch (const std::exception& e) {
    // What the loader logged says why (text that is not JSON, a root that is no object).
    for (const std::string& line : log.Lines())
      if (line.starts_with("error: ")) std::printf("config/level: fault: %s\n", line.substr(7).c_str());
    std::printf("config/level: fault: %s\n", e.what());
    return kExitFailure;
  }
  for (const std::string& line : log.Lines())
    if (line.starts_with("error: ")) fault(line.substr(7));
  if (levels == 0) fault("the level list has no levels");

  for (int n = 1; n <= levels; ++n) {
    log.Clear();
    std::string error;
    try {
      logic.BuildStage(n);
    } catch (const std::exception& e) {
      error = e.what();
    }
    const rt::JsonList* blocks = nullptr;
    try {
      blocks = config.GetLevelBlockList(n);
    } catch (const std::exception&) {
    }
    const int entries = blocks ? static_cast<int>(blocks->size()) : 0;
    float deadline = 0;
    bool hasDeadline = true;
    try {
      deadline = config.GetLevelDeadLine(n);
    } catch (const std::exception&) {
      hasDeadline = false;
    }

    std::printf("level %d: %d entries, %d pieces placed, %d blocks counted, %d barriers, %d triggers, "
                "%zu curve runs%s, road %s units, deadline %s, lowest road %s\n",
                n, entries, report.placed, logic.GetBlockCount(), report.barriers, report.triggers,
                report.curveRuns.size(), Curves(report.curveRuns).c_str(), rt::Text::Float7(report.length).c_str(),
                hasDeadline ? rt::Text::Float7(deadline).c_str() : "none",
                rt::Text::Float7(report.lowest).c_str());
    // The same judgement as the window's --watch gives an edit; here a broken rule of a run
    // is a fault as well.
    LevelCheck check;
    check.level = n;
    JudgeLevel(stage.Root(), report, config, error, log, check);
    for (const std::string& line : check.faults) fault(line);
    for (const std::string& line : check.rules) fault(line);

    // Clear the stage before the next one, as a stage start does.
    stage.Clear();
  }

  if (faults == 0)
    std::printf("%d levels, no faults\n", levels);
  else
    std::printf("%d levels, %d fault%s\n", levels, faults, faults == 1 ? "" : "s");
  return faults == 0 ? kExitOk : kExitFailure;
}

}  // namespace app
