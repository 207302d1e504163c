// The level list: "config/level" text read by GameConfig, then every level laid out by
// the stage builder on the shipped templates, as the level tool does. A fault in the data
// is a ConfigError; anything else that escapes is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "GameTypes.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "core/StandaloneStage.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"

namespace {

// Levels past this many are not built: each one only repeats the work of the others.
constexpr int kMaxLevelsBuilt = 12;

struct Stage {
  Stage() : runtime(Options()), stage(Registered(runtime)) {
    config = &stage.Config();
    logic = &stage.Logic();
    logic->SetBuildReport(&report);
  }
  static rt::Runtime& Registered(rt::Runtime& r) {
    game::RegisterGameTypes(r.GetTypes());
    return r;
  }
  static rt::RuntimeOptions Options() {
    rt::RuntimeOptions o;
    o.assetsDir = SPLITSTRIDE_ASSETS;
    o.adNetwork = false;
    return o;
  }
  // Clears the road as a stage start does, so runs do not pile pieces up.
  void Clear() { stage.Clear(); }

  rt::Runtime runtime;
  game::StandaloneStage stage;
  game::GameConfig* config = nullptr;
  game::GameLogic* logic = nullptr;
  game::StageBuildReport report;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Stage* stage = new Stage();  // kept for the whole run: building one is slow
  try {
    stage->config->InitFromText(fuzz::AsText(data, size));
  } catch (const game::ConfigError&) {
    return 0;
  }
  int levels = 0;
  try {
    levels = stage->config->GetLevelCount();
  } catch (const game::ConfigError&) {
    return 0;
  }
  // One past the count too: stage numbers beyond it wrap onto the levels.
  const int last = std::min(levels, kMaxLevelsBuilt) + 1;
  for (int n = 1; n <= last; ++n) {
    try {
      stage->logic->BuildStage(n);
    } catch (const game::ConfigError&) {
    }
    stage->Clear();
  }
  return 0;
}
