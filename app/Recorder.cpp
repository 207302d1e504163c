/*
 * Turns the pointer events of each frame into lines of a replay script held in memory, and writes
 * the whole script out again at each save. Frame holds back a press on a widget until the next
 * press or release shows whether it was a click; Add then turns the run's frame into one counted
 * from the stage's start. With stages, lines are taken only between BeginStage and EndStage, and
 * Text puts them under their stage headers.
 */
#include "Recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"
#include "rt/data/Text.h"
#include "rt/ui/Ui.h"

namespace app {
namespace {

// Where a press without a position of its own is (the middle of the reference canvas).
constexpr rt::Vector2 kDefaultPoint{540, 960};

// "name", or "name[k]" when k earlier siblings (or roots) have that name too.
std::string Step(const rt::GameObject& obj) {
  // Counts equal names ahead of obj and stops at obj itself, so the third of three siblings named
  // "Cell" gives "Cell[2]" and the first plain "Cell".
  int same = 0;
  if (const rt::Transform* parent = obj.GetTransform().Parent()) {
    for (int i = 0; i < parent->ChildCount(); ++i) {
      const rt::GameObject& sibling = parent->GetChild(i).GetGameObject();
      if (&sibling == &obj) break;
      if (sibling.Name() == obj.Name()) ++same;
    }
  } else if (rt::Runtime::HasCurrent()) {
    for (const rt::GameObject* root : rt::Runtime::Current().GetScene().Roots()) {
      if (root == &obj) break;
      if (root->Name() == obj.Name()) ++same;
    }
  }
  return same == 0 ? obj.Name() : obj.Name() + "[" + std::to_string(same) + "]";
}

}  // namespace

std::string ClickPathOf(const rt::GameObject& obj) {
  std::string path = Step(obj);
  for (const rt::Transform* t = obj.GetTransform().Parent(); t; t = t->Parent()) path = Step(t->GetGameObject()) + "/" + path;
  return path;
}

Recorder::Recorder(std::filesystem::path file, bool stages)
    : m_file(std::move(file)), m_stages(stages), m_open(!stages) {}

bool Recorder::Open() { return Write(); }

void Recorder::BeginStage(int stage, uint64_t clickFrame) {
  // A press begun before the stage must not be completed by a release inside it.
  m_pending.reset();
  if (!m_stages) return;
  m_sections.push_back({stage, clickFrame});
  m_open = true;
}

void Recorder::EndStage(const std::string& stageLine, uint64_t frames) {
  m_results.push_back(stageLine + ", " + std::to_string(frames) + " frames");
  if (m_stages) {
    m_open = false;
    m_pending.reset();
  }
  Write();  // a failure is reported by the last write, at the end of the run
}

std::string Recorder::PressText(const rt::PointerEvent& e) {
  std::string text = e.kind == rt::PointerEvent::Kind::Down ? "down" : "up";
  // Exact comparison: a press at the default point is written without a position.
  if (e.position.x != kDefaultPoint.x || e.position.y != kDefaultPoint.y)
    text += " " + rt::Text::Float7(e.position.x) + " " + rt::Text::Float7(e.position.y);
  return text;
}

void Recorder::Add(uint64_t frame, std::string text) {
  // With a start click at frame 120, an event at 125 is written as frame 5. The test below also
  // keeps the unsigned subtraction from wrapping.
  const uint64_t base = m_sections.empty() || !m_stages ? 0 : m_sections.back().base;
  // Frame 0 of a stage is its start click, the runner's; a line cannot name it.
  if (frame <= base) return;
  m_lines.push_back({m_stages ? static_cast<int>(m_sections.size()) : 0, frame - base, std::move(text)});
}

void Recorder::Frame(rt::UiSystem& ui, uint64_t frame, std::span<const rt::PointerEvent> events, size_t runnerFrom,
                     size_t runnerTo) {
  bool laidOut = false;
  // What a press at p would click, with the layout the UI's step will use.
  auto handlerAt = [&](rt::Vector2 p) -> rt::Widget* {
    // Layouts are brought up to date at most once a frame, and only when a press or release needs
    // a lookup.
    if (!laidOut) ui.UpdateLayouts();
    laidOut = true;
    return ui.HandlerAt(p);
  };
  auto flushPending = [&] {
    if (!m_pending) return;
    Add(m_pending->frame, PressText(m_pending->event));
    m_pending.reset();
  };
  for (size_t i = 0; i < events.size(); ++i) {
    const rt::PointerEvent& e = events[i];
    if (e.kind == rt::PointerEvent::Kind::Move) continue;
    const bool runner = i >= runnerFrom && i < runnerTo;
    // Dropping the held press here keeps half a gesture from being paired with a later release.
    if (!m_open || (m_stages && runner)) {
      m_pending.reset();
      continue;
    }
    if (e.kind == rt::PointerEvent::Kind::Down) {
      // Settling the older press first keeps the lines in frame order.
      flushPending();
      if (rt::Widget* h = handlerAt(e.position))
        m_pending = Pending{frame, e, h, ClickPathOf(h->GetGameObject())};
      else
        Add(frame, PressText(e));
      continue;
    }
    // Pressed at 100 and released at 108 on one handler, this gives a single click line at 108;
    // released elsewhere, a down at 100 and an up at 108.
    if (m_pending && handlerAt(e.position) == m_pending->handler) {
      Add(frame, "click " + m_pending->path);
      m_pending.reset();
      continue;
    }
    flushPending();
    Add(frame, PressText(e));
  }
}

std::string Recorder::Text() const {
  std::string text = "# splitstride --record: presses, releases and clicks by frame; replay it with --input and ";
  if (m_stages) text += "the same --stages\n";
  else if (m_runFrames > 0) text += "--frames " + std::to_string(m_runFrames) + "\n";
  else text += "the run's --frames\n";
  for (const std::string& result : m_results) text += "# " + result + "\n";
  int section = 0;
  // Writes headers up to the line's section, so a stage without lines still gets its own: after
  // section 1, a line in section 3 brings out both stage 2 and stage 3.
  auto header = [&](int upTo) {
    while (section < upTo) text += "stage " + std::to_string(m_sections[static_cast<size_t>(section++)].stage) + "\n";
  };
  for (const Line& line : m_lines) {
    header(line.section);
    text += std::to_string(line.frame) + " " + line.text + "\n";
  }
  header(static_cast<int>(m_sections.size()));
  return text;
}

bool Recorder::Write() {
  std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
  if (!out) {
    m_error = std::strerror(errno);
    return false;
  }
  out << Text();
  // Flushing first lets an error in the buffered output show in the test that follows.
  out.flush();
  if (!out) {
    m_error = "write failed";
    return false;
  }
  m_error.clear();
  return true;
}

}  // namespace app
