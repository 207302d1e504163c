#pragma once
// The log written to a file (--log). Lines are kept in a buffer and written out in one go:
// when it passes kHoldBytes, when a line is an error, when Flush() is called (the end of a
// stage, a pause, the exit: rt::Log::Flush) and at a frame's end once the oldest line held
// is kHoldTime old, so the file stays near live. Error lines go to stderr as well, so a
// failing run is never silent; a write to the file that fails is told on stderr once.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include "rt/core/Log.h"

namespace app {

class LogFile {
 public:
  using Clock = std::chrono::steady_clock;
  /// The buffer is written out once it holds this much.
  static constexpr size_t kHoldBytes = 48 * 1024;
  /// A line is held no longer than this, checked at the end of each frame.
  static constexpr Clock::duration kHoldTime = std::chrono::milliseconds(100);

  /// Opens (truncates) the file; Ok() tells whether it worked, Error() why not.
  explicit LogFile(const std::filesystem::path& file);
  /// Restores the previous sink, writes out what is held, then closes the file.
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool Ok() const { return m_fd >= 0; }
  const std::string& Error() const { return m_error; }

  /// Writes out the lines held.
  void Flush();
  /// A frame has ended at `now`: the lines held are written out if the oldest is kHoldTime old.
  void FrameEnded(Clock::time_point now);
  /// Whether every write to the file so far has worked.
  bool WritesOk() const { return !m_failed; }

 private:
  void Write(std::string_view line);
  void WriteOut();  // m_mutex held

  int m_fd = -1;
  std::filesystem::path m_path;
  std::string m_error;
  std::mutex m_mutex;  // workers may log too
  std::string m_held;
  Clock::time_point m_oldest{};  // when the first line held came
  bool m_failed = false;
  rt::Log::Sink m_previous;
  rt::Log::Flusher m_previousFlusher;
};

}  // namespace app
