#pragma once
// The game's view of the preferences store of the current runtime.

#include <string>

#include "rt/data/PrefsStore.h"

namespace rt {

class Prefs {
 public:
  /// Stored value or def; def is not written; sees writes not yet saved.
  static int GetInt(const std::string& key, int def = 0) { return Store().GetInt(key, def); }
  static void SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
  static float GetFloat(const std::string& key, float def = 0) { return Store().GetFloat(key, def); }
  static void SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
  static std::string GetString(const std::string& key, const std::string& def = {}) {
    return Store().GetString(key, def);
  }
  static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
  static bool HasKey(const std::string& key) { return Store().HasKey(key); }
  static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
  /// Writes the whole store durably (with the background writer: hands it over and returns
  /// at once); false when it could not be written.
  static bool Save() { return Store().Save(); }
  /// Waits until every Save is on disk; false when the last one could not be written.
  static bool Flush() { return Store().Flush(); }

 private:
  static PrefsStore& Store();
};

}  // namespace rt
