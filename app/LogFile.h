#pragma once
// The log written to a file (--log): every line, flushed at once so that a crash loses
// nothing; error lines go to stderr as well, so a failing run is never silent.

#include <cstdio>
#include <filesystem>
#include <string>

#include "rt/core/Log.h"

namespace app {

class LogFile {
 public:
  /// Opens (truncates) the file; Ok() tells whether it worked, Error() why not.
  explicit LogFile(const std::filesystem::path& file);
  /// Restores the previous sink, then closes the file.
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool Ok() const { return m_file != nullptr; }
  const std::string& Error() const { return m_error; }

 private:
  void Write(std::string_view line);

  std::FILE* m_file = nullptr;
  std::string m_error;
  rt::Log::Sink m_previous;
};

}  // namespace app
