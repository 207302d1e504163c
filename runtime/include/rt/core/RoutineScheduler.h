#pragma once
// Keeps the waiting routines and resumes them at their steps of the frame.

#include <cstdint>
#include <memory>
#include <vector>

#include "rt/core/Handle.h"
#include "rt/core/Routine.h"
#include "rt/core/SmallPool.h"

namespace rt {

class Component;
class GameObject;

struct RoutineRecord {
  // From the pools, as the routine's frame is: starting a routine allocates nothing once one
  // has finished.
  static void* operator new(std::size_t size) { return detail::SmallPool::Allocate(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::SmallPool::Free(p, size); }

  Routine::Handle handle;
  Component* owner = nullptr;
  ObjectId ownerObject;
  Routine::WaitKind wait = Routine::WaitKind::NextFrame;
  uint64_t readyFrame = 0;  // first frame it may resume in
  double wakeTime = 0;      // for Seconds
  bool running = false;     // inside resume(): stopping then only marks
  bool waiting = false;     // suspended at a wait (the status says so too, one hop away)
  bool stopRequested = false;
  std::shared_ptr<RoutineStatus> status;
  RoutineScheduler* scheduler = nullptr;
};

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Takes the routine and runs it at once up to its first wait.
  RoutineHandle Start(Component& owner, Routine routine);
  /// Ends every routine owned by the component / by any component of the object.
  void StopOwnedBy(const Component& owner);
  void StopOwnedBy(const GameObject& obj);
  void Stop(RoutineRecord& record);

  /// Routine step: waits for the next frame or for seconds that have come.
  void ResumeFrameWaits(uint64_t frame, double now);
  /// End-of-frame step.
  void ResumeEndOfFrame(uint64_t frame);

  /// Called by a routine's wait.
  void Suspend(RoutineRecord& record, Routine::WaitKind kind, float seconds);
  /// The frame and time the scheduler last saw (set by the runtime each frame).
  void SetClock(uint64_t frame, double now) { m_frame = frame; m_now = now; }

  size_t Count() const { return m_records.size() - m_dead; }
  void StopAll();

 private:
  void Resume(RoutineRecord& record);
  void Finish(RoutineRecord& record, RoutineState state);
  void Compact();

  std::vector<std::unique_ptr<RoutineRecord>> m_records;
  size_t m_dead = 0;
  uint64_t m_frame = 0;
  double m_now = 0;
  bool m_inEndOfFrame = false;
  int m_depth = 0;  // nesting of resume loops; compaction waits for the outermost
};

}  // namespace rt
