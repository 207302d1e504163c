#pragma once
// The pointer: a touch or mouse button 0, one primary pointer. Events are queued by a
// source (the window, a script, the built-in player, a test) and become this frame's
// state at the input step.

#include <cstdint>
#include <string>
#include <vector>

#include "rt/math/Math.h"

namespace rt {

struct PointerEvent {
  enum class Kind { Down, Up, Move };
  Kind kind = Kind::Down;
  /// Screen position in canvas reference units (1080 × 1920, origin bottom left).
  Vector2 position{0, 0};
};

class InputState;

/// Something that feeds pointer events once a frame, at the input step.
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(InputState& input, uint64_t frame) = 0;
};

class InputState {
 public:
  // Room for the presses of a busy frame in both lists (they trade places each frame).
  InputState() {
    m_queue.reserve(kEventRoom);
    m_events.reserve(kEventRoom);
  }
  /// Queue events for the next input step (tests, sources, the window).
  void Queue(PointerEvent e) { m_queue.push_back(e); }
  void QueueDown(Vector2 position = {540, 960}) { Queue({PointerEvent::Kind::Down, position}); }
  void QueueUp(Vector2 position = {540, 960}) { Queue({PointerEvent::Kind::Up, position}); }
  void QueueMove(Vector2 position) { Queue({PointerEvent::Kind::Move, position}); }

  /// The source polled at every input step (not owned); nullptr for none.
  void SetSource(InputSource* source) { m_source = source; }
  InputSource* Source() const { return m_source; }
  /// What is queued for the next input step so far, in order (a source sees what came
  /// before it: the window's events, then its own).
  const std::vector<PointerEvent>& Queued() const { return m_queue; }

  /// The input step: polls the source and turns the queue into this frame's state.
  void BeginFrame(uint64_t frame);

  /// The pointer went down during this frame.
  bool PointerDown() const { return m_down; }
  /// It went up during this frame; both can be true in one frame.
  bool PointerUp() const { return m_up; }
  /// It is held at the end of the input step.
  bool PointerHeld() const { return m_held; }
  Vector2 PointerPosition() const { return m_position; }
  /// This frame's events in order.
  const std::vector<PointerEvent>& Events() const { return m_events; }

 private:
  static constexpr size_t kEventRoom = 16;
  InputSource* m_source = nullptr;
  std::vector<PointerEvent> m_queue;
  std::vector<PointerEvent> m_events;
  bool m_down = false, m_up = false, m_held = false;
  Vector2 m_position{540, 960};
};

/// The game's view of the pointer in the current runtime.
class Input {
 public:
  static bool PointerDown();
  static bool PointerUp();
  static bool PointerHeld();
  static Vector2 PointerPosition();
};

}  // namespace rt
