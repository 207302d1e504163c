#pragma once
// Timed routines: C++20 coroutines owned by a component's object.
//   Routine Countdown() { co_await Seconds{1.0f}; ...; co_await EndOfFrame{}; }
// Starting one runs it at once up to its first wait. Deactivating or destroying the
// owning object stops it for good. Waits count game time; every wait lasts at least
// until the next frame.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rt/core/SmallPool.h"

namespace rt {

/// Resume at the routine step of the next frame.
struct NextFrame {};
/// Resume at the end-of-frame step (of this frame; of the next when begun there).
struct EndOfFrame {};
/// Resume at the routine step of the first frame whose game time has reached start + value.
struct Seconds {
  float value = 0;
};

enum class RoutineState { Running, Waiting, Finished, Stopped };

class RoutineScheduler;
struct RoutineRecord;

/// Shared between a routine's record and the handles given out for it.
struct RoutineStatus {
  RoutineState state = RoutineState::Running;
  RoutineRecord* record = nullptr;  // null once the routine is over
};

/// The return type of a routine function.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  enum class WaitKind { NextFrame, EndOfFrame, Seconds };
  struct Awaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h) const;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    // Frames come from the scene's pools: a routine started on a death or a win then
    // costs no heap allocation once one of its size has finished.
    static void* operator new(std::size_t size) { return detail::SmallPool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { detail::SmallPool::Free(p, size); }

    RoutineRecord* record = nullptr;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception();
    // Only the runtime's waits can be awaited.
    Awaiter await_transform(NextFrame) const noexcept { return {WaitKind::NextFrame, 0}; }
    Awaiter await_transform(EndOfFrame) const noexcept { return {WaitKind::EndOfFrame, 0}; }
    Awaiter await_transform(Seconds s) const noexcept { return {WaitKind::Seconds, s.value}; }
  };

  Routine(Routine&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  /// A routine that was never started is dropped without running.
  ~Routine() {
    if (m_handle) m_handle.destroy();
  }
  Handle Release() {
    Handle h = m_handle;
    m_handle = {};
    return h;
  }

 private:
  explicit Routine(Handle h) : m_handle(h) {}
  Handle m_handle;
};

/// What a starter keeps of a routine: its state, and a way to stop it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineStatus> status) : m_status(std::move(status)) {}
  /// Finished or Stopped once it is over; Stopped also for an empty handle.
  RoutineState State() const { return m_status ? m_status->state : RoutineState::Stopped; }
  bool Done() const { return State() == RoutineState::Finished || State() == RoutineState::Stopped; }
  /// Stops the routine (no effect when it is over).
  void Stop();

 private:
  std::shared_ptr<RoutineStatus> m_status;
};

}  // namespace rt
