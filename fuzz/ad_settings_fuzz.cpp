// The simulated ad network's script ("settings/ads"): read by AdNetworkSettings::FromJson,
// where a faulty member is logged and keeps its default, and each `--ads` mode laid over
// whatever it read. Nothing the file holds may throw or crash the reader, or leave a mode
// short of what it promises.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "rt/platform/SimulatedAds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const rt::AdNetworkSettings settings = rt::AdNetworkSettings::FromJson(fuzz::AsText(data, size));
  if (!(settings.load.fillRate >= 0.0 && settings.load.fillRate <= 1.0))
    fuzz::Fail("a fill rate outside 0..1 was kept");
  for (const std::string& mode : rt::AdNetworkSettings::Modes()) {
    rt::AdNetworkSettings s = settings;
    if (!rt::AdNetworkSettings::ApplyMode(mode, s)) fuzz::Fail("a listed mode was refused");
    if (mode == "never") {
      if (!s.load.neverAnswers) fuzz::Fail("\"never\" left loads answering");
    } else if (s.load.neverAnswers || !s.load.outcomes.empty() ||
               s.load.fillRate != (mode == "load-error" ? 0.0 : 1.0)) {
      fuzz::Fail("a mode left the file's load answers in place");
    }
    if (!(s.init == settings.init && s.splash == settings.splash && s.mediaExtra == settings.mediaExtra))
      fuzz::Fail("a mode changed what it does not speak of");
  }
  return 0;
}
