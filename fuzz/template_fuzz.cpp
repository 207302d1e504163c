// Templates and scene files: the same text read both as a template (one root object)
// and as a scene ({"objects": [...]}) against the game's types. Nested templates resolve
// against the shipped assets. A refused file is a TemplateError; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCommon.h"
#include "GameTypes.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"

namespace {

rt::Runtime& Shared() {
  return fuzz::SharedRuntime(SPLITSTRIDE_ASSETS, [](rt::Runtime& r) { game::RegisterGameTypes(r.GetTypes()); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rt::Runtime& runtime = Shared();
  const std::string_view text = fuzz::AsText(data, size);
  const rt::TemplateLoader nested = [&runtime](std::string_view path) {
    return runtime.GetAssets().LoadTemplate(path);
  };
  try {
    rt::TemplatePtr t = rt::Template::Parse(text, "Fuzz.prefab.json", runtime.GetTypes(), nested);
    if (!t) fuzz::Fail("Template::Parse answered none without throwing");
    if (t->NodeCount() == 0) fuzz::Fail("an accepted template makes no object");
    (void)t->RootName();
  } catch (const rt::TemplateError&) {
  }
  try {
    rt::TemplatePtr s = rt::Template::ParseScene(text, "Fuzz.scene.json", runtime.GetTypes(), nested);
    if (!s) fuzz::Fail("Template::ParseScene answered none without throwing");
  } catch (const rt::TemplateError&) {
  }
  return 0;
}
