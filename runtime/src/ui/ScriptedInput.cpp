#include "rt/ui/ScriptedInput.h"

#include <algorithm>

#include "rt/core/Runtime.h"
#include "rt/ui/Ui.h"

namespace rt {

void ScriptedInput::Hold(uint64_t down, uint64_t up) {
  Add(down, {PointerEvent::Kind::Down, {540, 960}});
  Add(up, {PointerEvent::Kind::Up, {540, 960}});
}

void ScriptedInput::Click(uint64_t frame, std::string_view path) {
  std::string kept;
  if (!m_spare.empty()) {
    kept = std::move(m_spare.back());
    m_spare.pop_back();
  }
  kept.assign(path);
  Insert({frame, {PointerEvent::Kind::Down, {0, 0}}, std::move(kept)});
}

void ScriptedInput::Clear() { Recycle(); }

void ScriptedInput::Recycle() {
  for (Entry& e : m_entries)
    if (!e.clickPath.empty()) m_spare.push_back(std::move(e.clickPath));
  m_entries.clear();
  m_next = 0;
}

void ScriptedInput::Insert(Entry e) {
  // Every entry replayed: start the list over rather than let it grow all run.
  if (m_next > 0 && m_next == m_entries.size()) Recycle();
  // After every entry of the same frame, so overlapping holds and unsorted scripts replay
  // as written; an entry for a frame already polled is never replayed.
  auto at = std::upper_bound(m_entries.begin() + static_cast<std::ptrdiff_t>(m_next), m_entries.end(), e.frame,
                             [](uint64_t f, const Entry& x) { return f < x.frame; });
  m_entries.insert(at, std::move(e));
}

void ScriptedInput::Poll(InputState& input, uint64_t frame) {
  while (m_next < m_entries.size() && m_entries[m_next].frame <= frame) {
    const Entry& e = m_entries[m_next++];
    if (e.clickPath.empty()) {
      input.Queue(e.event);
      continue;
    }
    // Where the widget is now: the UI may have moved since the script was written.
    if (auto at = Runtime::Current().GetUi().ClickPoint(e.clickPath)) {
      input.QueueDown(*at);
      input.QueueUp(*at);
    }
  }
}

}  // namespace rt
