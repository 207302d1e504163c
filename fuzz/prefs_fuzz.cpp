// The preferences file: the input is written as <data folder>/prefs.json and opened as the
// game opens it. A file the store refuses is moved aside and the store starts empty; a
// store must always save, and what it saved must open again whole, with the same values,
// and save again to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "rt/data/PrefsStore.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t FilesIn(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

// The keys the input names under each kind, when it is a JSON object at all.
struct Keys {
  std::vector<std::string> ints, floats, strings;
};
Keys KeysOf(std::string_view text) {
  Keys keys;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return keys;
  auto collect = [&j](const char* member, std::vector<std::string>& out) {
    auto it = j.find(member);
    if (it == j.end() || !it->is_object()) return;
    for (const auto& item : it->items()) out.push_back(item.key());
  };
  collect("int", keys.ints);
  collect("float", keys.floats);
  collect("string", keys.strings);
  return keys;
}

bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const fs::path dir = fuzz::ScratchDir() / "data";
  fs::remove_all(dir);
  const fs::path file = dir / rt::PrefsStore::kFileName;
  fuzz::WriteFile(file, text);

  rt::PrefsStore first(file);
  const bool accepted = fs::exists(file);
  if (!accepted && FilesIn(dir) != 1) fuzz::Fail("a refused file was not moved aside as one file");
  if (!first.Save()) fuzz::Fail("a store opened from a writable folder does not save");
  const std::string saved = ReadAll(file);

  rt::PrefsStore second(file);
  if (!fs::exists(file) || ReadAll(file) != saved) fuzz::Fail("a file the store wrote is refused when opened: " + saved);

  const Keys keys = KeysOf(text);
  for (const std::string& k : keys.ints) {
    if (accepted && !first.HasKey(k)) fuzz::Fail("an accepted file lost the key \"" + k + "\"");
    if (first.HasKey(k) != second.HasKey(k) || first.GetInt(k, -7) != second.GetInt(k, -7))
      fuzz::Fail("the integer \"" + k + "\" changed through a save");
  }
  for (const std::string& k : keys.floats) {
    if (accepted && !first.HasKey(k)) fuzz::Fail("an accepted file lost the key \"" + k + "\"");
    if (first.HasKey(k) != second.HasKey(k) || !SameFloat(first.GetFloat(k, -7.5f), second.GetFloat(k, -7.5f)))
      fuzz::Fail("the float \"" + k + "\" changed through a save");
  }
  for (const std::string& k : keys.strings) {
    if (accepted && !first.HasKey(k)) fuzz::Fail("an accepted file lost the key \"" + k + "\"");
    if (first.HasKey(k) != second.HasKey(k) || first.GetString(k, "?") != second.GetString(k, "?"))
      fuzz::Fail("the string \"" + k + "\" changed through a save");
  }

  if (!second.Save() || ReadAll(file) != saved) fuzz::Fail("saving what was read back writes other bytes");
  return 0;
}
