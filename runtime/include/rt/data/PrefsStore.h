#pragma once
// The game's saved preferences: integers, floats and strings by key, kept in memory and
// written to one JSON file on an explicit Save, at once or by a background writer. The file
// format, its location, the writer and the rules for a damaged file are described in
// docs/saved-data.md.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class PrefsStore {
 public:
  /// Name of the store file inside the data folder.
  static constexpr const char* kFileName = "prefs.json";

  /// Opens the store kept in `file`. A missing file (or folder) gives an empty store; a
  /// file that cannot be read or parsed is moved aside, reported once, and the store
  /// starts empty. An empty path gives an in-memory store that saves nowhere.
  explicit PrefsStore(std::filesystem::path file);

  /// Flushes (see Flush) and stops the background writer, if one runs.
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;
  PrefsStore(PrefsStore&&) noexcept;
  PrefsStore& operator=(PrefsStore&&) noexcept;

  /// Longest a Save waits in the background writer for later ones to join it before its
  /// file is written; with the write itself the file is replaced within about 0.1 s.
  static constexpr std::chrono::milliseconds kCoalesceWindow{50};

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
  /// With the background writer: takes a snapshot of the store and returns at once (no
  /// disk access, no allocation once the keys are known); the writer replaces the file
  /// within kCoalesceWindow plus the write, one file for all the Saves made meanwhile.
  /// False then only when the last background write failed and none has succeeded since.
  bool Save();

  /// From now on Save hands its snapshot to a writer thread of this store. Failures of that
  /// writer are logged, with the same text, by the next Flush (never from the thread), so
  /// a log stays the same from run to run. Does nothing for an in-memory store.
  void UseBackgroundWriter();
  /// True once UseBackgroundWriter has started the writer.
  bool WritesInBackground() const { return m_writer != nullptr; }
  /// Waits until every Save so far is in the file (at once without the writer) and logs
  /// what the writer could not save. True when the last Save reached the file.
  bool Flush();
  /// Files written (replaced) since opening: one per Save without the writer, fewer with it.
  std::uint64_t FilesWritten() const;

  /// The store file.
  const std::filesystem::path& File() const { return m_file; }

  /// The game's data folder: $XDG_DATA_HOME/splitstride, else $HOME/.local/share/splitstride,
  /// else ./splitstride-data.
  static std::filesystem::path DefaultDataDir();

 private:
  /// One key and its value. Both strings keep their room whatever the entry holds next, so
  /// a spare entry taken for a new key, or a value of another kind, allocates nothing.
  struct Entry {
    enum class Kind : unsigned char { Int, Float, String };
    std::string key;
    std::string text;  // the value of a String
    Kind kind = Kind::Int;
    int whole = 0;     // the value of an Int
    float real = 0;    // the value of a Float
  };

  /// The keys in order, then spare entries whose strings have room made in advance: the
  /// first write of a key in a frame takes a spare entry instead of allocating a node.
  class Values {
   public:
    Values() = default;
    /// Empty, with room for `spare` keys.
    explicit Values(size_t spare) { MakeRoom(spare); }
    /// Room for `spare` more keys than the table holds.
    void MakeRoom(size_t spare);
    const Entry* Find(std::string_view key) const;
    Entry* Find(std::string_view key);
    /// The key's entry, a spare one taken for it (in order) when it has none.
    Entry& Add(std::string_view key);
    void Erase(std::string_view key);
    void Clear() { m_size = 0; }
    size_t Size() const { return m_size; }
    const Entry* begin() const { return m_entries.data(); }
    const Entry* end() const { return m_entries.data() + m_size; }
    /// Becomes a copy of `from`, keeping each of its keys' entries where both hold the key,
    /// so strings stay in entries that have room for them.
    void CopyFrom(const Values& from);

   private:
    size_t Place(std::string_view key) const;
    Entry& InsertAt(size_t at, std::string_view key);
    void EraseAt(size_t at);

    std::vector<Entry> m_entries;  // [0, m_size) in key order; the rest spare
    size_t m_size = 0;
  };
  class Writer;

  void Load();
  bool MoveAside(const std::string& reason);
  bool SaveNow();
  void ReportWriterFailures();
  static void Serialize(const Values& values, std::string& out);
  static std::string SerializeWithJson(const Values& values);

  std::filesystem::path m_file;
  Values m_values;
  /// The background writer; null: Save writes on the calling thread.
  std::unique_ptr<Writer> m_writer;
  std::uint64_t m_filesWritten = 0;
  /// The last Save without the writer succeeded (what Flush reports then).
  bool m_lastSaveOk = true;
  /// A save failure has been logged and no save has succeeded since.
  bool m_failureReported = false;
  /// A damaged file could not be moved aside; Save must not replace it until it is.
  bool m_damagedFileInPlace = false;
};

}  // namespace rt
