#include "rt/data/PrefsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Json.h"
#include "rt/data/Prefs.h"

namespace rt {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Members of the top-level object, one per kind of value.
constexpr const char* kIntMember = "int";
constexpr const char* kFloatMember = "float";
constexpr const char* kStringMember = "string";

// Keys a run may add before the table grows, and the room each new entry's strings get:
// the game's keys and values are shorter, but for the shop record.
constexpr size_t kSpareKeys = 32;
constexpr size_t kKeyRoom = 32;
constexpr size_t kTextRoom = 64;

// JSON has no infinities or NaN, so those floats are kept as these strings.
constexpr const char* kNaN = "nan";
constexpr const char* kInf = "inf";
constexpr const char* kNegInf = "-inf";

std::string ErrnoText(int err) { return std::strerror(err); }

// Closes a descriptor on every way out of a scope.
class FdGuard {
 public:
  explicit FdGuard(int fd) : m_fd(fd) {}
  ~FdGuard() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return m_fd; }
  // Closes now and reports the result: a write error may only show up here.
  int Close() {
    int rc = ::close(m_fd);
    m_fd = -1;
    return rc;
  }

 private:
  int m_fd;
};

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &utc);
  return text;
}

// Renames without ever replacing an existing file: false with EEXIST when `to` is taken.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot do it atomically; a single game process makes the check good enough.
#endif
  struct stat st{};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Reads the whole file. Missing (no file or no folder) gives false with `missing` set;
// any other failure gives false with `error` set.
bool ReadWhole(const fs::path& file, std::string& out, bool& missing, std::string& error) {
  missing = false;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    missing = err == ENOENT || err == ENOTDIR;
    error = ErrnoText(err);
    return false;
  }
  FdGuard guard(fd);
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      error = ErrnoText(err);
      return false;
    }
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file's faults name their place as "int"/"key".
const JsonSource kSource{"", JsonFault::Form::Subject, JsonFault::Places::Quoted};
constexpr const char* kWrongKind = "has the wrong kind of value";

int IntFrom(const JsonReader& v) {
  return static_cast<int>(v.Whole(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), kWrongKind));
}

float FloatFrom(const JsonReader& v) {
  if (v.IsNumber()) {
    // Out of float range would turn into an infinity nobody saved.
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(v.Number(-kMax, kMax, kWrongKind));
  }
  if (v.IsString()) {
    const std::string& s = v.String();
    if (s == kNaN) return std::numeric_limits<float>::quiet_NaN();
    if (s == kInf) return std::numeric_limits<float>::infinity();
    if (s == kNegInf) return -std::numeric_limits<float>::infinity();
  }
  v.Fail(kWrongKind);
}

json FloatToJson(float f) {
  if (std::isnan(f)) return kNaN;
  if (std::isinf(f)) return f > 0 ? kInf : kNegInf;
  // Through double: exact, and the shortest text of a double reads back to the same float.
  return static_cast<double>(f);
}

// Where a store's file goes: the paths are made once, so a write builds none.
struct FileTarget {
  explicit FileTarget(const fs::path& f)
      : file(f), temp(f.string() + ".tmp-" + std::to_string(::getpid())), folder(FolderOf(f)) {}
  fs::path file;
  // Same folder as the target, so the rename stays on one file system and is atomic.
  fs::path temp;
  fs::path folder;
};

// One complete UTF-8 sequence, no overlong forms, surrogates or values past U+10FFFF.
bool IsUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (int i = 2; i <= more; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += more + 1;
  }
  return true;
}

void AppendQuoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void AppendFloat(std::string& out, float f) {
  if (std::isnan(f)) return AppendQuoted(out, kNaN);
  if (std::isinf(f)) return AppendQuoted(out, f > 0 ? kInf : kNegInf);
  // Through double, as FloatToJson, and with the library's own number text, so the file has
  // the same bytes whichever way it was written.
  char text[64];
  out.append(text, nlohmann::detail::to_chars(text, text + sizeof text, static_cast<double>(f)));
}

}  // namespace

// The store's text, in `out` (its memory is reused): the layout nlohmann's dump gives with
// one tab of indent, written by hand so a save allocates nothing once `out` has grown.
// Text that is not UTF-8 goes through nlohmann, which replaces the bad bytes.
void PrefsStore::Serialize(const Values& values, std::string& out) {
  out.clear();
  for (const Entry& e : values) {
    if (!IsUtf8(e.key) || (e.kind == Entry::Kind::String && !IsUtf8(e.text))) {
      out = SerializeWithJson(values);
      return;
    }
  }
  out += "{\n";
  // The kinds sorted, as a JSON object is.
  const char* names[] = {kFloatMember, kIntMember, kStringMember};
  constexpr Entry::Kind kKinds[] = {Entry::Kind::Float, Entry::Kind::Int, Entry::Kind::String};
  for (size_t kind = 0; kind < 3; ++kind) {
    out += '\t';
    AppendQuoted(out, names[kind]);
    out += ": {";
    bool first = true;
    for (const Entry& e : values) {
      if (e.kind != kKinds[kind]) continue;
      out += first ? "\n\t\t" : ",\n\t\t";
      first = false;
      AppendQuoted(out, e.key);
      out += ": ";
      if (e.kind == Entry::Kind::Int) {
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, e.whole).ptr);
      } else if (e.kind == Entry::Kind::Float) {
        AppendFloat(out, e.real);
      } else {
        AppendQuoted(out, e.text);
      }
    }
    out += first ? "}" : "\n\t}";
    out += kind < 2 ? ",\n" : "\n";
  }
  out += "}\n";
}

std::string PrefsStore::SerializeWithJson(const Values& values) {
  json root = {{kIntMember, json::object()}, {kFloatMember, json::object()}, {kStringMember, json::object()}};
  for (const Entry& e : values) {
    if (e.kind == Entry::Kind::Int)
      root[kIntMember][e.key] = e.whole;
    else if (e.kind == Entry::Kind::Float)
      root[kFloatMember][e.key] = FloatToJson(e.real);
    else
      root[kStringMember][e.key] = e.text;
  }
  // Bytes that are not UTF-8 become U+FFFD rather than making every later save fail.
  std::string text = root.dump(1, '\t', false, json::error_handler_t::replace);
  text += '\n';
  return text;
}

// --- the table of values ---

void PrefsStore::Values::MakeRoom(size_t spare) {
  const size_t want = m_size + spare;
  if (m_entries.size() >= want) return;
  m_entries.reserve(want);
  while (m_entries.size() < want) {
    Entry& e = m_entries.emplace_back();
    e.key.reserve(kKeyRoom);
    e.text.reserve(kTextRoom);
  }
}

size_t PrefsStore::Values::Place(std::string_view key) const {
  // The order of std::string's <, the order the file lists its keys in.
  return static_cast<size_t>(
      std::lower_bound(begin(), end(), key, [](const Entry& e, std::string_view k) { return std::string_view(e.key) < k; }) -
      begin());
}

const PrefsStore::Entry* PrefsStore::Values::Find(std::string_view key) const {
  const size_t at = Place(key);
  return at < m_size && m_entries[at].key == key ? &m_entries[at] : nullptr;
}

PrefsStore::Entry* PrefsStore::Values::Find(std::string_view key) {
  return const_cast<Entry*>(std::as_const(*this).Find(key));
}

PrefsStore::Entry& PrefsStore::Values::Add(std::string_view key) {
  const size_t at = Place(key);
  if (at < m_size && m_entries[at].key == key) return m_entries[at];
  return InsertAt(at, key);
}

PrefsStore::Entry& PrefsStore::Values::InsertAt(size_t at, std::string_view key) {
  if (m_size == m_entries.size()) MakeRoom(std::max(kSpareKeys, m_size));
  // The first spare entry comes to `at`; the strings move, none is copied.
  const auto first = m_entries.begin();
  std::rotate(first + static_cast<std::ptrdiff_t>(at), first + static_cast<std::ptrdiff_t>(m_size),
              first + static_cast<std::ptrdiff_t>(m_size + 1));
  ++m_size;
  Entry& e = m_entries[at];
  e.key.assign(key);
  e.text.clear();
  e.kind = Entry::Kind::Int;
  e.whole = 0;
  e.real = 0;
  return e;
}

void PrefsStore::Values::EraseAt(size_t at) {
  // The entry becomes the first spare one, its strings' room kept.
  const auto first = m_entries.begin();
  std::rotate(first + static_cast<std::ptrdiff_t>(at), first + static_cast<std::ptrdiff_t>(at + 1),
              first + static_cast<std::ptrdiff_t>(m_size));
  --m_size;
}

void PrefsStore::Values::Erase(std::string_view key) {
  const size_t at = Place(key);
  if (at < m_size && m_entries[at].key == key) EraseAt(at);
}

void PrefsStore::Values::CopyFrom(const Values& from) {
  size_t at = 0;
  for (const Entry& f : from) {
    // Keys this copy has and `from` no longer has go to the spare ones.
    while (at < m_size && m_entries[at].key < f.key) EraseAt(at);
    if (at == m_size || m_entries[at].key != f.key) InsertAt(at, f.key);
    Entry& t = m_entries[at++];
    t.kind = f.kind;
    t.whole = f.whole;
    t.real = f.real;
    if (f.kind == Entry::Kind::String) t.text = f.text;
  }
  m_size = at;
}

PrefsStore::PrefsStore(fs::path file) : m_file(std::move(file)) {
  if (!m_file.empty()) Load();
  m_values.MakeRoom(kSpareKeys);
}

void PrefsStore::Load() {
  std::string text;
  bool missing = false;
  std::string error;
  if (!ReadWhole(m_file, text, missing, error)) {
    if (!missing) MoveAside("cannot be read: " + error);
    return;
  }
  try {
    json doc = json::parse(text);
    const JsonReader root(doc, kSource);
    root.Object("not a JSON object");
    for (const auto& [name, member] : root.Members())
      if (name != kIntMember && name != kFloatMember && name != kStringMember)
        root.Fail("unknown member \"" + name + "\"");
    Values values;
    auto add = [&](const char* member, const std::string& key) -> Entry& {
      if (values.Find(key))
        root.Fail("key \"" + key + "\" appears under more than one kind (last \"" + member + "\")");
      return values.Add(key);
    };
    // Each kind's object; a missing one holds nothing.
    auto entries = [&](const char* member) {
      std::optional<JsonReader> kind = root.Optional(member);
      return kind ? kind->Members("is not an object") : std::vector<std::pair<std::string, JsonReader>>{};
    };
    for (const auto& [key, v] : entries(kIntMember)) {
      const int whole = IntFrom(v);
      Entry& e = add(kIntMember, key);
      e.whole = whole;
    }
    for (const auto& [key, v] : entries(kFloatMember)) {
      const float real = FloatFrom(v);
      Entry& e = add(kFloatMember, key);
      e.kind = Entry::Kind::Float;
      e.real = real;
    }
    for (const auto& [key, v] : entries(kStringMember)) {
      const std::string& text = v.String(kWrongKind);
      Entry& e = add(kStringMember, key);
      e.kind = Entry::Kind::String;
      e.text = text;
    }
    m_values = std::move(values);
  } catch (const JsonReadError& e) {
    MoveAside(e.what());
  } catch (const json::exception& e) {
    MoveAside(std::string("not valid JSON: ") + e.what());
  }
}

bool PrefsStore::MoveAside(const std::string& reason) {
  const std::string base = m_file.string() + ".damaged-" + UtcStamp();
  fs::path target = base;
  for (int n = 2;; ++n) {
    if (RenameNoReplace(m_file, target)) {
      m_damagedFileInPlace = false;
      Log::Error("prefs: " + m_file.string() + " is unusable (" + reason + "); moved it to " +
                 target.string() + "; preferences start empty");
      return true;
    }
    if (errno != EEXIST || n > 1000) break;
    target = base + "-" + std::to_string(n);
  }
  // Left where it is, a later save would replace it: saves wait until it can be moved.
  std::string why = ErrnoText(errno);
  if (!m_damagedFileInPlace)
    Log::Error("prefs: " + m_file.string() + " is unusable (" + reason + "); cannot move it to " +
               target.string() + ": " + why + "; preferences start empty and will not be saved over it");
  m_damagedFileInPlace = true;
  return false;
}

int PrefsStore::GetInt(const std::string& key, int def) const {
  const Entry* e = m_values.Find(key);
  return e && e->kind == Entry::Kind::Int ? e->whole : def;
}

void PrefsStore::SetInt(const std::string& key, int value) {
  Entry& e = m_values.Add(key);
  e.kind = Entry::Kind::Int;
  e.whole = value;
}

float PrefsStore::GetFloat(const std::string& key, float def) const {
  const Entry* e = m_values.Find(key);
  return e && e->kind == Entry::Kind::Float ? e->real : def;
}

void PrefsStore::SetFloat(const std::string& key, float value) {
  Entry& e = m_values.Add(key);
  e.kind = Entry::Kind::Float;
  e.real = value;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
  const Entry* e = m_values.Find(key);
  return e && e->kind == Entry::Kind::String ? e->text : def;
}

void PrefsStore::SetString(const std::string& key, const std::string& value) {
  Entry& e = m_values.Add(key);
  e.kind = Entry::Kind::String;
  e.text = value;
}

bool PrefsStore::HasKey(const std::string& key) const { return m_values.Find(key) != nullptr; }

void PrefsStore::DeleteKey(const std::string& key) { m_values.Erase(key); }

void PrefsStore::DeleteAll() { m_values.Clear(); }

namespace {

// Replaces target.file with `text`: write the temporary, sync it, rename it over the file,
// sync the folder. False with `error` set on failure; the old file is then left as it was.
bool ReplaceFile(const FileTarget& target, const std::string& text, std::string& error) {
  const fs::path& temp = target.temp;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    // The folder is made on the first save (and again if it was removed).
    std::error_code ec;
    fs::create_directories(target.folder, ec);
    if (ec) {
      error = "cannot create folder " + target.folder.string() + ": " + ec.message();
      return false;
    }
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd < 0) {
    const int err = errno;
    error = "cannot create " + temp.string() + ": " + ErrnoText(err);
    return false;
  }
  {
    FdGuard guard(fd);
    const char* step = nullptr;
    if (!WriteAll(fd, text))
      step = "cannot write ";
    else if (::fsync(fd) != 0)
      step = "cannot flush ";
    else if (guard.Close() != 0)
      step = "cannot close ";
    if (step) {
      const int err = errno;
      error = step + temp.string() + ": " + ErrnoText(err);
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (::rename(temp.c_str(), target.file.c_str()) != 0) {
    const int err = errno;
    error = "cannot rename " + temp.string() + " over it: " + ErrnoText(err);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is only durable once the folder is flushed.
  int dirFd = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    const int err = errno;
    error = "cannot open folder " + target.folder.string() + " to flush it: " + ErrnoText(err);
    return false;
  }
  FdGuard dirGuard(dirFd);
  if (::fsync(dirFd) != 0) {
    const int err = errno;
    error = "cannot flush folder " + target.folder.string() + ": " + ErrnoText(err);
    return false;
  }
  return true;
}

std::string FailureMessage(const fs::path& file, const std::string& error) {
  return "prefs: cannot save " + file.string() + ": " + error +
         " (further failures are not reported until a save succeeds)";
}

}  // namespace

// Writes the snapshots Save hands it, on its own thread. A snapshot waits up to
// kCoalesceWindow for later ones, which replace it; then the newest is written. It never
// logs: failures are kept as lines for the store to log at its next Flush.
class PrefsStore::Writer {
 public:
  // The snapshots get room for `keys` keys, so that handing one over allocates nothing.
  Writer(const fs::path& file, size_t keys)
      : m_target(file), m_pending(keys), m_writing(keys), m_thread([this] { Run(); }) {}

  // Writes what is pending, then stops.
  ~Writer() {
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }

  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Takes a snapshot of `values`; false when the last write failed and none succeeded since.
  bool Submit(const Values& values) {
    bool wake = false;
    bool failing = false;
    {
      std::lock_guard lock(m_mutex);
      m_pending.CopyFrom(values);
      if (m_submitted == m_taken) m_firstPending = std::chrono::steady_clock::now();
      ++m_submitted;
      wake = m_idle;  // while it gathers, the writer wakes by itself
      failing = m_failing;
    }
    if (wake) m_wake.notify_one();
    return !failing;
  }

  // Waits until every snapshot submitted so far is written; true when the last write succeeded.
  bool Wait() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_submitted;
    if (m_written < target) {
      m_hurry = true;
      m_wake.notify_one();
      m_done.wait(lock, [&] { return m_written >= target; });
    }
    return !m_failing;
  }

  // Failure lines not yet logged, oldest first.
  std::vector<std::string> TakeReports() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_reports, {});
  }

  std::uint64_t FilesWritten() const {
    std::lock_guard lock(m_mutex);
    return m_files;
  }

 private:
  void Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      m_idle = true;
      m_wake.wait(lock, [&] { return m_submitted != m_taken || m_stop; });
      m_idle = false;
      if (m_submitted == m_taken) return;  // stopping, nothing left
      if (!m_hurry && !m_stop)
        m_wake.wait_until(lock, m_firstPending + kCoalesceWindow, [&] { return m_hurry || m_stop; });
      m_hurry = false;
      std::swap(m_pending, m_writing);
      const std::uint64_t taken = m_submitted;
      m_taken = taken;
      lock.unlock();

      std::string error;
      bool ok = false;
      try {
        Serialize(m_writing, m_text);
        ok = ReplaceFile(m_target, m_text, error);
      } catch (const std::exception& e) {
        error = e.what();
      }
      std::string report;
      if (!ok) {
        try {
          report = FailureMessage(m_target.file, error);
        } catch (...) {
          // Out of memory for the message: the game goes on all the same.
        }
      }

      lock.lock();
      m_written = taken;
      if (ok) {
        ++m_files;
        m_failing = false;
      } else {
        // Like a save on the calling thread: the first failure after a success is reported.
        if (!m_failing && !report.empty()) m_reports.push_back(std::move(report));
        m_failing = true;
      }
      m_done.notify_all();
    }
  }

  const FileTarget m_target;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;  // the writer waits on it
  std::condition_variable m_done;  // Wait waits on it
  // Guarded by m_mutex.
  Values m_pending;
  std::uint64_t m_submitted = 0;  // snapshots handed over
  std::uint64_t m_taken = 0;      // the newest of them taken for writing
  std::uint64_t m_written = 0;    // the newest of them whose write has ended
  std::chrono::steady_clock::time_point m_firstPending;
  bool m_idle = false;
  bool m_hurry = false;
  bool m_stop = false;
  bool m_failing = false;
  std::vector<std::string> m_reports;
  std::uint64_t m_files = 0;
  // The writer thread's own.
  Values m_writing;
  std::string m_text;
  std::thread m_thread;  // last: starts once the rest is made
};

PrefsStore::~PrefsStore() {
  if (!m_writer) return;
  try {
    Flush();
  } catch (...) {
    // Logging failed; the writer still writes what is pending as it stops.
  }
  m_writer.reset();
}

PrefsStore::PrefsStore(PrefsStore&&) noexcept = default;
PrefsStore& PrefsStore::operator=(PrefsStore&&) noexcept = default;

void PrefsStore::UseBackgroundWriter() {
  if (m_file.empty() || m_writer) return;
  m_writer = std::make_unique<Writer>(m_file, m_values.Size() + kSpareKeys);
}

bool PrefsStore::Save() {
  if (m_file.empty()) return true;  // an in-memory store has nowhere to go
  if (!m_writer) return m_lastSaveOk = SaveNow();
  if (m_damagedFileInPlace) {
    // Rare: the move aside is retried (and logged) here, after the writer is done.
    Flush();
    return m_lastSaveOk = SaveNow();
  }
  m_lastSaveOk = true;
  return m_writer->Submit(m_values);
}

bool PrefsStore::Flush() {
  if (!m_writer) return m_lastSaveOk;
  const bool ok = m_writer->Wait();
  ReportWriterFailures();
  return ok && m_lastSaveOk;
}

void PrefsStore::ReportWriterFailures() {
  for (const std::string& line : m_writer->TakeReports()) {
    try {
      Log::Error(line);
    } catch (...) {
      // Out of memory for the message: the game goes on all the same.
    }
  }
}

std::uint64_t PrefsStore::FilesWritten() const {
  return m_filesWritten + (m_writer ? m_writer->FilesWritten() : 0);
}

bool PrefsStore::SaveNow() {
  std::string error;
  bool ok = false;
  try {
    if (m_damagedFileInPlace) MoveAside("found on open");
    if (m_damagedFileInPlace) {
      error = "a damaged file is still in the way";
    } else {
      std::string text;
      Serialize(m_values, text);
      ok = ReplaceFile(FileTarget(m_file), text, error);
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (ok) {
    ++m_filesWritten;
    m_failureReported = false;
    return true;
  }
  if (!m_failureReported) {
    m_failureReported = true;
    try {
      Log::Error(FailureMessage(m_file, error));
    } catch (...) {
      // Out of memory for the message: the game goes on all the same.
    }
  }
  return false;
}

fs::path PrefsStore::DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // The base-directory convention ignores a relative XDG_DATA_HOME.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "splitstride";
  const char* home = std::getenv("HOME");
  if (home && *home) return fs::path(home) / ".local" / "share" / "splitstride";
  return fs::path(".") / "splitstride-data";
}

PrefsStore& Prefs::Store() { return Runtime::Current().GetPrefs(); }

}  // namespace rt
