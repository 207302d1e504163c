#include "LogFile.h"

#include <cerrno>
#include <cstring>

namespace app {

LogFile::LogFile(const std::filesystem::path& file) {
  m_file = std::fopen(file.c_str(), "w");
  if (!m_file) {
    m_error = std::strerror(errno);
    return;
  }
  m_previous = rt::Log::SetSink([this](std::string_view line) { Write(line); });
}

LogFile::~LogFile() {
  if (!m_file) return;
  rt::Log::SetSink(std::move(m_previous));
  std::fclose(m_file);
}

void LogFile::Write(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), m_file);
  std::fputc('\n', m_file);
  std::fflush(m_file);
  if (line.starts_with("error: ")) rt::Log::StderrSink(line);
}

}  // namespace app
