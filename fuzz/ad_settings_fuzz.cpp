// The simulated ad network's script ("settings/ads"): read by AdNetworkSettings::FromJson,
// where a faulty member is logged and keeps its default. Nothing the file holds may throw
// or crash the reader.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "rt/SimulatedAds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const rt::AdNetworkSettings settings = rt::AdNetworkSettings::FromJson(fuzz::AsText(data, size));
  if (!(settings.load.fillRate >= 0.0 && settings.load.fillRate <= 1.0))
    fuzz::Fail("a fill rate outside 0..1 was kept");
  return 0;
}
