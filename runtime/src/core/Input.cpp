/*
 * Turns the queued pointer events into the state that one frame sees, read through the static
 * calls at the end.
 */
#include "rt/core/Input.h"

#include <algorithm>

#include "rt/core/Runtime.h"

namespace rt {

void InputState::BeginFrame(uint64_t frame) {
  // Polled before the swap, so events the source queues here count in this frame.
  if (m_source) m_source->Poll(*this, frame);
  m_events.clear();
  m_events.swap(m_queue);  // capacities are kept, so a steady frame allocates nothing
  // Presses and releases last one frame, while held carries over: Down and Up in one frame leave
  // both set and held false.
  m_down = m_up = false;
  for (const PointerEvent& e : m_events) {
    m_position = e.position;
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        m_down = true;
        m_held = true;
        break;
      case PointerEvent::Kind::Up:
        m_up = true;
        m_held = false;
        break;
      case PointerEvent::Kind::Move:
        break;
    }
  }
}

bool Input::PointerDown() { return Runtime::Current().GetInput().PointerDown(); }
bool Input::PointerUp() { return Runtime::Current().GetInput().PointerUp(); }
bool Input::PointerHeld() { return Runtime::Current().GetInput().PointerHeld(); }
Vector2 Input::PointerPosition() { return Runtime::Current().GetInput().PointerPosition(); }

}  // namespace rt
