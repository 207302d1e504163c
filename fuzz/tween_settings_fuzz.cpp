// The tween settings ("settings/tween"): the input is written as settings/tween.json in a
// scratch assets folder and read again as Tweens::Init reads it. A bad file is logged
// and keeps OutQuad; a tween made afterwards must run on whatever default was read.
#include <cstddef>
#include <cstdint>

#include "FuzzCommon.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/motion/Tween.h"

namespace {

rt::Runtime& Shared() { return fuzz::SharedRuntime(fuzz::ScratchDir() / "assets"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rt::Runtime& runtime = Shared();
  fuzz::WriteFile(fuzz::ScratchDir() / "assets" / "settings" / "tween.json", fuzz::AsText(data, size));
  runtime.GetAssets().ClearCache();
  rt::Tweens::Init(true, true);

  float value = 0;
  rt::Tweens::To([&value] { return value; }, [&value](float v) { value = v; }, 1.0f, 0.5f);
  for (int i = 0; i < 4; ++i) runtime.Step(0.2f);
  if (value != 1.0f) fuzz::Fail("a tween of the default easing did not end on its end value");
  return 0;
}
