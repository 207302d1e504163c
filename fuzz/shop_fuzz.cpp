// The shop's data: the input is a catalogue ("config/shop") and a stored record
// ("ShopSave"), split at the first line "%%" (without one, all of it is the record and the
// shipped catalogue is used). The panel loads both as at start-up. Only ConfigError may end
// a lookup; a damaged record is kept whole under "ShopSave.damaged" and the default used; a
// loaded record starts with tab_0, holds only 32-bit integers, saves, and loads again
// unchanged with nothing to mend.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzCommon.h"
#include "GameTypes.h"
#include "core/GameConfig.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Json.h"
#include "rt/data/Prefs.h"
#include "shop/MyShopPanel.h"

namespace {

constexpr std::string_view kSplit = "\n%%\n";

rt::Runtime& Shared() {
  return fuzz::SharedRuntime(fuzz::ScratchDir() / "assets", [](rt::Runtime& r) { game::RegisterGameTypes(r.GetTypes()); });
}

// A panel on a fresh object, as at start-up; the caller destroys it.
game::MyShopPanel& Launch(rt::Runtime& runtime, rt::GameObject*& object) {
  object = &runtime.GetScene().CreateObject("Shop");
  object->AddComponent<game::MyShopPanel>();
  if (!game::MyShopPanel::Instance()) fuzz::Fail("the panel did not register as the singleton");
  return *game::MyShopPanel::Instance();
}

void Close(rt::Runtime& runtime, rt::GameObject* object) {
  rt::Destroy(*object);
  runtime.Step(1.0f / 60);
  if (game::MyShopPanel::Instance()) fuzz::Fail("the destroyed panel is still the singleton");
}

// Every lookup the shop makes of a loaded record: only ConfigError may escape.
void Walk(const game::MyShopPanel& shop, int tabs) {
  const rt::JsonDoc& record = shop.saveData();
  for (int t = 0; t < tabs; ++t) {
    const int equipped = record["tab_" + std::to_string(t)].ToInt32();
    try {
      shop.GetSkinName(t, equipped);
    } catch (const game::ConfigError&) {
    }
    shop.GetSkinAmount(t, equipped);
    shop.GetAdValue(t, equipped);
  }
}

int TabCount(const game::MyShopPanel& shop) {
  const rt::JsonDoc& catalogue = shop.shopData();
  return catalogue.Has("tabcount") ? catalogue["tabcount"].ToInt32() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  const size_t split = input.find(kSplit);
  std::string catalogue, record;
  if (split == std::string_view::npos) {
    record = std::string(input);
  } else {
    catalogue = std::string(input.substr(0, split));
    record = std::string(input.substr(split + kSplit.size()));
  }

  rt::Runtime& runtime = Shared();
  const auto file = fuzz::ScratchDir() / "assets" / "config" / "shop.json";
  if (split == std::string_view::npos) {
    static const std::string shipped = [] {
      std::ifstream in(SPLITSTRIDE_ASSETS "/config/shop.json", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    fuzz::WriteFile(file, shipped);
  } else {
    fuzz::WriteFile(file, catalogue);
  }
  runtime.GetAssets().ClearCache();
  runtime.GetPrefs().DeleteAll();
  rt::Prefs::SetString("ShopSave", record);

  rt::GameObject* object = nullptr;
  game::MyShopPanel& shop = Launch(runtime, object);
  const bool loaded = shop.saveData().IsObject();
  if (rt::Prefs::HasKey("ShopSave.damaged")) {
    if (rt::Prefs::GetString("ShopSave.damaged", "") != record) fuzz::Fail("the damaged record was not kept whole");
    if (rt::Prefs::HasKey("ShopSave")) fuzz::Fail("the damaged record is still under ShopSave");
  } else if (rt::Prefs::GetString("ShopSave", "") != record) {
    fuzz::Fail("loading changed the stored record");
  }
  if (!loaded) {
    Close(runtime, object);
    return 0;
  }

  const rt::JsonDoc& saved = shop.saveData();
  const int tabs = TabCount(shop);
  for (size_t i = 0; i < saved.Count(); ++i) saved.MemberAt(i).ToInt32();  // throws if not
  if (tabs > 0 && saved.NameAt(0) != "tab_0") fuzz::Fail("the record does not start with tab_0");
  for (int t = 0; t < tabs; ++t)
    if (!saved.Has("tab_" + std::to_string(t))) fuzz::Fail("the record lacks a tab of the catalogue");
  Walk(shop, tabs);

  shop.SaveData();
  const std::string text = saved.ToJson();
  if (rt::Prefs::GetString("ShopSave", "") != text) fuzz::Fail("SaveData did not store the record");
  Close(runtime, object);

  // A launch on what was saved finds nothing to mend.
  rt::LogCapture log;
  game::MyShopPanel& again = Launch(runtime, object);
  if (again.saveData().ToJson() != text) fuzz::Fail("the saved record did not load again unchanged");
  // (A fault of the catalogue itself is met again at every launch.)
  for (const std::string& line : log.Lines())
    if (line.find("shop record") != std::string::npos) fuzz::Fail("the saved record was mended again: " + line);
  Close(runtime, object);
  return 0;
}
