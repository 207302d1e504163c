#include "rt/core/Log.h"

#include <cstdio>
#include <string>

namespace rt {
namespace {
Log::Sink& CurrentSink() {
  static Log::Sink sink = &Log::StderrSink;
  return sink;
}
Log::Flusher& CurrentFlusher() {
  static Log::Flusher flusher;
  return flusher;
}
}  // namespace

void Log::Write(std::string_view line) {
  if (auto& sink = CurrentSink()) sink(line);
}

namespace {
constexpr size_t kLineRoom = 512;
// The joined line of this thread; its room is taken when a sink is set (at start-up), so
// even the first line of a run allocates nothing.
thread_local std::string t_line;
void ReserveLine() {
  if (t_line.capacity() < kLineRoom) t_line.reserve(kLineRoom);
}
}  // namespace

void Log::WritePieces(std::initializer_list<std::string_view> pieces) {
  thread_local bool inUse = false;
  // A sink that logs while a joined line is out gets a buffer of its own.
  std::string own;
  std::string& line = inUse ? own : t_line;
  line.clear();
  if (!inUse) ReserveLine();
  for (std::string_view piece : pieces) line += piece;
  struct Hold {
    bool& flag;
    bool was;
    ~Hold() { flag = was; }
  } hold{inUse, inUse};
  inUse = true;
  Write(line);
}

void Log::Error(std::string_view message) { WritePieces({"error: ", message}); }

Log::Sink Log::SetSink(Sink sink) {
  ReserveLine();
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

void Log::Flush() {
  if (auto& flusher = CurrentFlusher()) flusher();
}

Log::Flusher Log::SetFlusher(Flusher flusher) {
  Flusher previous = std::move(CurrentFlusher());
  CurrentFlusher() = std::move(flusher);
  return previous;
}

void Log::StderrSink(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

LogCapture::LogCapture() {
  m_previous = Log::SetSink([this](std::string_view line) { m_lines.emplace_back(line); });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(m_previous)); }

bool LogCapture::Contains(std::string_view text) const {
  for (const auto& line : m_lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

int LogCapture::ErrorCount() const {
  int n = 0;
  for (const auto& line : m_lines)
    if (line.rfind("error: ", 0) == 0) ++n;
  return n;
}

}  // namespace rt
