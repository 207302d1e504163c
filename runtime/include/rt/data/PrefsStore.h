#pragma once
// The game's saved preferences: integers, floats and strings by key, kept in memory and
// written to one JSON file on an explicit Save. The file format, its location and the
// rules for a damaged file are described in docs/saved-data.md.

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace rt {

class PrefsStore {
 public:
  /// Name of the store file inside the data folder.
  static constexpr const char* kFileName = "prefs.json";

  /// Opens the store kept in `file`. A missing file (or folder) gives an empty store; a
  /// file that cannot be read or parsed is moved aside, reported once, and the store
  /// starts empty. An empty path gives an in-memory store that saves nowhere.
  explicit PrefsStore(std::filesystem::path file);

  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;
  PrefsStore(PrefsStore&&) = default;
  PrefsStore& operator=(PrefsStore&&) = default;

  /// The stored integer, or `def` when the key is missing or holds another kind.
  int GetInt(const std::string& key, int def) const;
  /// Stores an integer in memory (replacing any value of the key) until Save.
  void SetInt(const std::string& key, int value);
  /// The stored float, or `def` when the key is missing or holds another kind.
  float GetFloat(const std::string& key, float def) const;
  /// Stores a float in memory (replacing any value of the key) until Save.
  void SetFloat(const std::string& key, float value);
  /// The stored string, or `def` when the key is missing or holds another kind.
  std::string GetString(const std::string& key, const std::string& def) const;
  /// Stores a string in memory (replacing any value of the key) until Save.
  void SetString(const std::string& key, const std::string& value);

  /// True when the key holds a value of any kind.
  bool HasKey(const std::string& key) const;
  /// Removes the key (of whatever kind) from memory; Save makes it permanent.
  void DeleteKey(const std::string& key);
  /// Removes every key from memory; Save makes it permanent.
  void DeleteAll();

  /// Writes the whole store atomically and durably. False on failure; the first failure
  /// after a success (or after opening) is logged, later ones are not. Never throws.
  bool Save();

  /// The store file.
  const std::filesystem::path& File() const { return m_file; }

  /// The game's data folder: $XDG_DATA_HOME/splitstride, else $HOME/.local/share/splitstride,
  /// else ./splitstride-data.
  static std::filesystem::path DefaultDataDir();

 private:
  using Value = std::variant<int, float, std::string>;

  void Load();
  bool MoveAside(const std::string& reason);
  bool WriteFile(std::string& error) const;

  std::filesystem::path m_file;
  std::map<std::string, Value> m_values;
  /// A save failure has been logged and no save has succeeded since.
  bool m_failureReported = false;
  /// A damaged file could not be moved aside; Save must not replace it until it is.
  bool m_damagedFileInPlace = false;
};

}  // namespace rt
