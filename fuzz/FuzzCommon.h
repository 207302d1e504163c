#pragma once
// What the fuzz targets share: a quiet log, a scratch folder of their own, and a way to
// turn a broken expectation into a crash libFuzzer keeps the input for.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Drops every log line: refused inputs are logged, and stderr output slows a run down.
inline void QuietLog() { rt::Log::SetSink(nullptr); }

/// The process's one runtime on that assets folder (no ad network), made on first use and
/// never destroyed; `prepare` runs once on it (to register the types a target needs).
inline rt::Runtime& SharedRuntime(const std::filesystem::path& assetsDir, void (*prepare)(rt::Runtime&) = nullptr) {
  static rt::Runtime* runtime = [&] {
    rt::RuntimeOptions o;
    o.assetsDir = assetsDir;
    o.adNetwork = false;
    auto* r = new rt::Runtime(o);
    if (prepare) prepare(*r);
    return r;
  }();
  return *runtime;
}

/// A property the code under test promises broke: print it and abort, so the run stops
/// with this input saved as a crash.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: expectation broken: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

/// A folder of this process's own below /dev/shm (memory) or the temporary folder, made
/// empty on first use and removed at exit.
inline const std::filesystem::path& ScratchDir() {
  // Never destroyed: the exit handler below still needs it.
  static const std::filesystem::path* dir = [] {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec) || access(base.c_str(), W_OK) != 0)
      base = std::filesystem::temp_directory_path();
    // A run that crashed never got to remove its folder: drop those whose process is gone.
    const std::string prefix = "splitstride-fuzz-";
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(entry.path());
    }
    for (const auto& old : stale) std::filesystem::remove_all(old, ec);
    std::filesystem::path d = base / (prefix + std::to_string(getpid()));
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return new std::filesystem::path(d);
  }();
  return *dir;
}

/// Writes the bytes to the file (folders made as needed), replacing what was there.
inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write the scratch file " + file.string());
}

}  // namespace fuzz
