#pragma once
// The runtime's log: one line at a time to one sink. The game's log has no levels;
// runtime errors are ordinary lines that start with "error: ". A sink may hold lines back
// (the log file does); Flush() hands them on, at the moments the saved data is flushed too.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Log {
 public:
  using Sink = std::function<void(std::string_view line)>;
  using Flusher = std::function<void()>;

  /// Writes one line (no trailing newline expected) to the current sink.
  static void Write(std::string_view line);
  /// Writes the pieces as one line, joined in a buffer the log keeps per thread: a line
  /// made of names and numbers costs no allocation once the buffer has grown to it.
  static void WritePieces(std::initializer_list<std::string_view> pieces);
  /// Writes "error: " + message. Used by the runtime for failures it survives.
  static void Error(std::string_view message);
  /// Replaces the sink; returns the previous one. A null sink drops lines.
  static Sink SetSink(Sink sink);
  /// Writes out whatever lines a sink holds back: the end of a stage, a pause, the exit.
  static void Flush();
  /// Replaces what Flush() calls; returns the previous one. Null by default (nothing held).
  static Flusher SetFlusher(Flusher flusher);
  /// The default sink: every line to stderr.
  static void StderrSink(std::string_view line);
};

/// Collects every line while it lives (tests), then restores the previous sink.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return m_lines; }
  /// True when some line contains the text.
  bool Contains(std::string_view text) const;
  /// Number of lines that start with "error: ".
  int ErrorCount() const;
  void Clear() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
  Log::Sink m_previous;
};

}  // namespace rt
