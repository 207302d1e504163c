#pragma once
// Scripted presses for tests and the headless runner: events at given frames, and clicks on
// widgets named by path, resolved by the UI at the frame they are due.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/Input.h"

namespace rt {

/// A source that replays events at given frames.
class ScriptedInput : public InputSource {
 public:
  struct Entry {
    uint64_t frame;
    PointerEvent event;
    /// When set: a click on the widget at this object path, resolved at that frame.
    std::string clickPath = {};
  };
  /// An event at that frame; entries may come in any order (same-frame ones keep theirs).
  void Add(uint64_t frame, PointerEvent e) { Insert({frame, e}); }
  /// Press at frame `down`, release at frame `up`.
  void Hold(uint64_t down, uint64_t up);
  /// At that frame's input step, a Down and an Up at the centre of the widget at `path`
  /// (root name, then child names, "/"-separated); a path that reaches no active widget
  /// is logged as an error and clicks nothing.
  void Click(uint64_t frame, std::string_view path);
  /// Drops every entry, replayed or not; the storage is kept for the next ones.
  void Clear();
  void Poll(InputState& input, uint64_t frame) override;
  bool Finished() const { return m_next >= m_entries.size(); }

 private:
  void Insert(Entry e);
  /// Empties the list, keeping the paths' buffers for later clicks.
  void Recycle();
  std::vector<Entry> m_entries;  // in frame order
  size_t m_next = 0;
  // Path strings of dropped entries, reused so a tap each stage allocates nothing.
  std::vector<std::string> m_spare;
};

}  // namespace rt
