#include "rt/core/Runtime.h"

#include <stdexcept>

#include "rt/core/Scene.h"

namespace rt {

Runtime& Runtime::Current() {
  if (!s_current) throw std::logic_error("no runtime is running");
  return *s_current;
}

void Runtime::Post(std::function<void()> action) {
  std::lock_guard lock(m_postMutex);
  m_posted.push_back(std::move(action));
}

// One frame. This is the only place the order is written down.
void Runtime::Step(float dt) {
  // 1. Time: game time and frame duration come only from here.
  ++m_frame;
  m_now += dt;
  m_dt = dt;
  m_routines.SetClock(m_frame, m_now);

  // 2. Input: this frame's presses and releases.
  m_input.BeginFrame(m_frame);

  // 3. Actions posted from other threads, in posting order. The ad network runs on game
  // time and is let finish what is due by now, so its reports land at a repeatable frame.
  if (m_adsClock) m_adsClock->Step();
  {
    std::lock_guard lock(m_postMutex);
    m_running.swap(m_posted);
  }
  for (auto& action : m_running) Scene::Guard("posted action", nullptr, action);
  m_running.clear();

  // 4. Start for every component enabled on an active object and not yet started.
  m_scene->RunStarts();

  // 5. Physics: colliders follow their transforms; trigger enters are handed out.
  if (m_physics) m_physics->Step();

  // 6. Widget clicks and value changes, then Update.
  if (m_widgets) Scene::Guard("widgets", nullptr, [this] { m_widgets->Step(); });
  if (m_widgetStep) Scene::Guard("widgets", nullptr, m_widgetStep);
  m_scene->RunUpdates();
  // Decorations move with the update step, only where a camera can see them.
  if (m_decorations) m_decorations->Step();

  // 7. Routines waiting for the next frame or for seconds that have come.
  m_routines.ResumeFrameWaits(m_frame, m_now);

  // 8. Tweens advance.
  if (m_tweens) m_tweens->Step();

  // 9. Animations are sampled onto their transforms.
  if (m_animation) m_animation->Step();

  // 10. LateUpdate, the after-each-frame step.
  m_scene->RunLateUpdates();

  // 11. Deferred destructions.
  m_scene->RunDestructions();

  // 12. Drawing (only with a renderer attached).
  if (m_renderer) m_renderer->Step();

  // 13. Routines waiting for the end of the frame.
  m_routines.ResumeEndOfFrame(m_frame);
}

void Runtime::Simulate(float seconds, float dt) {
  double end = m_now + seconds - 1e-9;
  while (m_now < end) Step(dt);
}

float Random::Range(float min, float max) {
  // Both ends included: draw on a grid of 2^24 steps that reaches max.
  uint64_t r = Runtime::Current().GetRng()() >> 40;
  float t = static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
  return min + (max - min) * t;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(Runtime::Current().GetRng());
}

}  // namespace rt
