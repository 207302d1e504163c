#include "rt/data/PrefsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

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

}  // namespace

PrefsStore::PrefsStore(fs::path file) : m_file(std::move(file)) {
  if (!m_file.empty()) Load();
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
    std::map<std::string, Value> values;
    auto add = [&](const char* member, const std::string& key, Value v) {
      if (!values.emplace(key, std::move(v)).second)
        root.Fail("key \"" + key + "\" appears under more than one kind (last \"" + member + "\")");
    };
    // Each kind's object; a missing one holds nothing.
    auto entries = [&](const char* member) {
      std::optional<JsonReader> kind = root.Optional(member);
      return kind ? kind->Members("is not an object") : std::vector<std::pair<std::string, JsonReader>>{};
    };
    for (const auto& [key, v] : entries(kIntMember)) add(kIntMember, key, IntFrom(v));
    for (const auto& [key, v] : entries(kFloatMember)) add(kFloatMember, key, FloatFrom(v));
    for (const auto& [key, v] : entries(kStringMember)) add(kStringMember, key, v.String(kWrongKind));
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
  auto it = m_values.find(key);
  if (it == m_values.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

void PrefsStore::SetInt(const std::string& key, int value) { m_values[key] = value; }

float PrefsStore::GetFloat(const std::string& key, float def) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

void PrefsStore::SetFloat(const std::string& key, float value) { m_values[key] = value; }

std::string PrefsStore::GetString(const std::string& key, const std::string& def) const {
  auto it = m_values.find(key);
  if (it == m_values.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void PrefsStore::SetString(const std::string& key, const std::string& value) { m_values[key] = value; }

bool PrefsStore::HasKey(const std::string& key) const { return m_values.count(key) != 0; }

void PrefsStore::DeleteKey(const std::string& key) { m_values.erase(key); }

void PrefsStore::DeleteAll() { m_values.clear(); }

bool PrefsStore::Save() {
  if (m_file.empty()) return true;  // an in-memory store has nowhere to go
  std::string error;
  bool ok = false;
  try {
    if (m_damagedFileInPlace) MoveAside("found on open");
    if (m_damagedFileInPlace)
      error = "a damaged file is still in the way";
    else
      ok = WriteFile(error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (ok) {
    m_failureReported = false;
    return true;
  }
  if (!m_failureReported) {
    m_failureReported = true;
    try {
      Log::Error("prefs: cannot save " + m_file.string() + ": " + error +
                 " (further failures are not reported until a save succeeds)");
    } catch (...) {
      // Out of memory for the message: the game goes on all the same.
    }
  }
  return false;
}

bool PrefsStore::WriteFile(std::string& error) const {
  json root = {{kIntMember, json::object()}, {kFloatMember, json::object()}, {kStringMember, json::object()}};
  for (const auto& [key, value] : m_values) {
    if (const int* i = std::get_if<int>(&value))
      root[kIntMember][key] = *i;
    else if (const float* f = std::get_if<float>(&value))
      root[kFloatMember][key] = FloatToJson(*f);
    else
      root[kStringMember][key] = std::get<std::string>(value);
  }
  // Bytes that are not UTF-8 become U+FFFD rather than making every later save fail.
  std::string text = root.dump(1, '\t', false, json::error_handler_t::replace);
  text += '\n';

  const fs::path folder = FolderOf(m_file);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot create folder " + folder.string() + ": " + ec.message();
    return false;
  }

  // Same folder as the target, so the rename stays on one file system and is atomic.
  const fs::path temp = m_file.string() + ".tmp-" + std::to_string(::getpid());
  {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int err = errno;
      error = "cannot create " + temp.string() + ": " + ErrnoText(err);
      return false;
    }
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
  if (::rename(temp.c_str(), m_file.c_str()) != 0) {
    const int err = errno;
    error = "cannot rename " + temp.string() + " over it: " + ErrnoText(err);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is only durable once the folder is flushed.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    const int err = errno;
    error = "cannot open folder " + folder.string() + " to flush it: " + ErrnoText(err);
    return false;
  }
  FdGuard dirGuard(dirFd);
  if (::fsync(dirFd) != 0) {
    const int err = errno;
    error = "cannot flush folder " + folder.string() + ": " + ErrnoText(err);
    return false;
  }
  return true;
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
