/*
 * Runs coroutines on behalf of components, resuming them at two points of a frame. Start runs a
 * routine up to its first wait; Suspend then notes when it is due, and ResumeFrameWaits or
 * ResumeEndOfFrame picks it up. Finish ends it and leaves a record with an empty handle, which
 * Compact erases once no resume or walk is under way.
 */
#include "rt/core/RoutineScheduler.h"

#include <algorithm>

#include "rt/core/Component.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Scene.h"

namespace rt {

void Routine::Awaiter::await_suspend(Handle h) const {
  RoutineRecord* r = h.promise().record;
  r->scheduler->Suspend(*r, kind, seconds);
}

void Routine::promise_type::unhandled_exception() {
  // The error boundary: the routine ends, the frame goes on.
  Scene::ReportError("routine", record ? record->owner : nullptr);
}

void RoutineHandle::Stop() {
  // The record pointer is cleared when the routine ends, so a late Stop does nothing.
  if (m_status && m_status->record) m_status->record->scheduler->Stop(*m_status->record);
}

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  auto status = std::allocate_shared<RoutineStatus>(detail::PoolAllocator<RoutineStatus>());
  // An inactive owner gets a handle already in state Stopped, and the body never runs.
  if (!owner.GetGameObject().ActiveInHierarchy()) {
    Log::Error("routine not started: " + owner.GetGameObject().Name() + " is inactive");
    h.destroy();
    status->state = RoutineState::Stopped;
    return RoutineHandle(status);
  }
  auto record = std::make_unique<RoutineRecord>();
  record->handle = h;
  record->owner = &owner;
  record->ownerObject = owner.GetGameObject().Id();
  record->status = status;
  record->scheduler = this;
  status->record = record.get();
  // Set before the first resume, because await_suspend and unhandled_exception read it.
  h.promise().record = record.get();
  // Counted before Resume, since a routine without a wait reaches Finish, which lowers both
  // counts, inside that call.
  ++owner.m_routines;
  ++owner.GetGameObject().m_routines;
  RoutineRecord& r = *record;
  m_records.push_back(std::move(record));
  Resume(r);
  return RoutineHandle(status);
}

// Begun in frame 10, a NextFrame wait is ready in 11. An EndOfFrame wait is ready in 10, or in 11
// if begun during the end-of-frame step.
void RoutineScheduler::Suspend(RoutineRecord& r, Routine::WaitKind kind, float seconds) {
  r.wait = kind;
  r.waiting = true;
  r.status->state = RoutineState::Waiting;
  // Every wait lasts at least until the next frame; an end-of-frame wait begun before the
  // end-of-frame step resumes at that step of this frame.
  r.readyFrame = (kind == Routine::WaitKind::EndOfFrame && !m_inEndOfFrame) ? m_frame : m_frame + 1;
  r.wakeTime = m_now + static_cast<double>(seconds);
}

void RoutineScheduler::Resume(RoutineRecord& r) {
  // Holds off Compact while r is in use, for instance when the routine itself calls StopAll.
  ++m_depth;
  r.running = true;
  r.waiting = false;
  r.status->state = RoutineState::Running;
  r.handle.resume();
  r.running = false;
  // Done is tested first: a routine asked to stop that still runs to its end counts as Finished.
  if (r.handle.done())
    Finish(r, RoutineState::Finished);
  else if (r.stopRequested)
    Finish(r, RoutineState::Stopped);
  --m_depth;
}

void RoutineScheduler::Finish(RoutineRecord& r, RoutineState state) {
  // An empty handle marks a dead record, so ending it twice is harmless.
  if (!r.handle) return;
  r.handle.destroy();
  r.handle = {};
  r.waiting = false;
  r.status->state = state;
  r.status->record = nullptr;
  if (r.owner && detail::ObjectSlots::Alive(r.ownerObject)) {
    if (r.owner->m_routines > 0) --r.owner->m_routines;
    GameObject& obj = r.owner->GetGameObject();
    if (obj.m_routines > 0) --obj.m_routines;
  }
  r.owner = nullptr;
  ++m_dead;
}

// A coroutine may be destroyed only while suspended, so a running one is just flagged and Resume
// ends it.
void RoutineScheduler::Stop(RoutineRecord& r) {
  if (!r.handle) return;
  if (r.running) {
    // Inside its own resume: end it once it suspends.
    r.stopRequested = true;
    return;
  }
  Finish(r, RoutineState::Stopped);
}

void RoutineScheduler::StopOwnedBy(const Component& owner) {
  // The count spares a scan of the records for owners without routines.
  if (owner.m_routines == 0) return;
  for (size_t i = 0; i < m_records.size(); ++i)
    if (m_records[i]->owner == &owner) Stop(*m_records[i]);
}

void RoutineScheduler::StopOwnedBy(const GameObject& obj) {
  if (obj.m_routines == 0) return;
  for (size_t i = 0; i < m_records.size(); ++i)
    if (m_records[i]->owner && &m_records[i]->owner->GetGameObject() == &obj) Stop(*m_records[i]);
}

void RoutineScheduler::StopAll() {
  for (size_t i = 0; i < m_records.size(); ++i) Stop(*m_records[i]);
  Compact();
}

void RoutineScheduler::ResumeFrameWaits(uint64_t frame, double now) {
  SetClock(frame, now);
  ++m_depth;
  // Index loop: routines started here are appended and wait at least a frame.
  for (size_t i = 0; i < m_records.size(); ++i) {
    RoutineRecord& r = *m_records[i];
    if (!r.waiting || r.readyFrame > frame) continue;
    // The tolerance lets a clock summed from frame times fall a hair short of the wake time
    // without costing another frame.
    if (r.wait == Routine::WaitKind::NextFrame ||
        (r.wait == Routine::WaitKind::Seconds && now + 1e-9 >= r.wakeTime))
      Resume(r);
  }
  --m_depth;
  Compact();
}

void RoutineScheduler::ResumeEndOfFrame(uint64_t frame) {
  m_frame = frame;
  // Makes a wait begun in this walk ready next frame, so a routine looping on EndOfFrame resumes
  // once per frame.
  m_inEndOfFrame = true;
  ++m_depth;
  for (size_t i = 0; i < m_records.size(); ++i) {
    RoutineRecord& r = *m_records[i];
    if (!r.waiting) continue;
    if (r.wait == Routine::WaitKind::EndOfFrame && r.readyFrame <= frame) Resume(r);
  }
  // Lowered before Compact, which returns at once while the depth is above zero.
  --m_depth;
  m_inEndOfFrame = false;
  Compact();
}

void RoutineScheduler::Compact() {
  if (m_depth > 0 || m_dead == 0) return;
  std::erase_if(m_records, [](const std::unique_ptr<RoutineRecord>& r) { return !r->handle; });
  m_dead = 0;
}

}  // namespace rt
