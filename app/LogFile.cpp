#include "LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {

LogFile::LogFile(const std::filesystem::path& file) : m_path(file) {
  m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (m_fd < 0) {
    m_error = std::strerror(errno);
    return;
  }
  // Room for a full buffer and the line that passes it, taken once.
  m_held.reserve(kHoldBytes + 4096);
  m_previous = rt::Log::SetSink([this](std::string_view line) { Write(line); });
  m_previousFlusher = rt::Log::SetFlusher([this] { Flush(); });
}

LogFile::~LogFile() {
  if (m_fd < 0) return;
  rt::Log::SetSink(std::move(m_previous));
  rt::Log::SetFlusher(std::move(m_previousFlusher));
  Flush();
  ::close(m_fd);
}

void LogFile::Flush() {
  std::lock_guard lock(m_mutex);
  WriteOut();
}

void LogFile::FrameEnded(Clock::time_point now) {
  std::lock_guard lock(m_mutex);
  if (!m_held.empty() && now - m_oldest >= kHoldTime) WriteOut();
}

void LogFile::Write(std::string_view line) {
  const bool error = line.starts_with("error: ");
  {
    std::lock_guard lock(m_mutex);
    if (m_held.empty()) m_oldest = Clock::now();
    m_held.append(line);
    m_held.push_back('\n');
    // An error is in the file at once, after every line before it.
    if (error || m_held.size() >= kHoldBytes) WriteOut();
  }
  if (error) rt::Log::StderrSink(line);
}

void LogFile::WriteOut() {
  const char* at = m_held.data();
  size_t left = m_held.size();
  while (left > 0) {
    const ssize_t n = ::write(m_fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!m_failed) {
        m_failed = true;
        const char* why = n < 0 ? std::strerror(errno) : "nothing written";
        std::fprintf(stderr, "splitstride: cannot write the log file %s: %s\n", m_path.c_str(), why);
      }
      break;  // what could not be written is dropped; later lines are tried again
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  m_held.clear();
}

}  // namespace app
