#include "rt/Runtime.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include "rt/SimulatedAds.h"
#include "rt/Animation.h"
#include "rt/Assets.h"
#include "rt/Audio.h"
#include "rt/Haptics.h"
#include "rt/Host.h"
#include "rt/Log.h"
#include "rt/Mesh.h"
#include "rt/Particles.h"
#include "rt/Physics.h"
#include "rt/PrefsStore.h"
#include "rt/Trail.h"
#include "rt/Tween.h"
#include "rt/Ui.h"

namespace rt {

Runtime::Runtime(RuntimeOptions options)
    : m_options(std::move(options)), m_rng(m_options.randomSeed) {
  s_live.push_back(this);
  s_current = this;
  m_assets = std::make_unique<Assets>(m_options.assetsDir, m_types);
  m_prefs = std::make_unique<PrefsStore>(m_options.dataDir.empty() ? std::filesystem::path{}
                                                                   : m_options.dataDir / PrefsStore::kFileName);
  RegisterPhysicsTypes(m_types);
  RegisterAnimationTypes(m_types);
  RegisterMeshTypes(m_types);
  RegisterTrailTypes(m_types);
  RegisterParticleTypes(m_types);
  RegisterUiTypes(m_types);
  RegisterAudioTypes(m_types);
  RegisterHapticsTypes(m_types);
  m_physicsWorld = std::make_unique<PhysicsWorld>(*this);
  m_tweenSystem = std::make_unique<TweenSystem>(*this);
  m_animationSystem = std::make_unique<AnimationSystem>(*this);
  m_uiSystem = std::make_unique<UiSystem>(*this);
  m_audioSystem = std::make_unique<AudioSystem>(*this);
  m_hapticsSystem = std::make_unique<HapticsSystem>(*this);
  m_physics = m_physicsWorld.get();
  m_tweens = m_tweenSystem.get();
  m_animation = m_animationSystem.get();
  m_widgets = m_uiSystem.get();
  m_scene = std::make_unique<Scene>(*this);
  m_host = std::make_unique<SimulatedHost>();
  if (m_options.adNetwork) {
    AdNetworkSettings ads = AdNetworkSettings::Load(*m_assets);
    if (!m_options.adMode.empty() && !AdNetworkSettings::ApplyMode(m_options.adMode, ads))
      Log::Error("ad network: unknown mode \"" + m_options.adMode + "\"; settings/ads.json applies as it is");
    m_ads = std::make_unique<SimulatedAds>(*this, std::move(ads));
    m_ads->UseManualClock();
  }
}

Runtime::~Runtime() {
  // OnDestroy hooks still see a whole runtime.
  m_scene->Clear();
  m_routines.StopAll();
  m_scene.reset();
  m_ads.reset();
  m_host.reset();
  m_hapticsSystem.reset();
  m_audioSystem.reset();
  m_uiSystem.reset();
  m_animationSystem.reset();
  m_tweenSystem.reset();
  m_physicsWorld.reset();
  // Runtimes may go in any order: the current one is the last made that is still alive.
  s_live.erase(std::find(s_live.begin(), s_live.end(), this));
  s_current = s_live.empty() ? nullptr : s_live.back();
}

Runtime& Runtime::Current() {
  if (!s_current) throw std::logic_error("no runtime is running");
  return *s_current;
}

std::vector<GameObject*> Runtime::LoadScene(std::string_view path) {
  TemplatePtr scene = m_assets->LoadScene(path);
  return scene->InstantiateAll(*m_scene);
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
  if (m_ads) {
    // Rounded, so that a wait the game sees as reached (0.7f s) is reached here too.
    int64_t ms = std::llround(m_now * 1000.0);
    if (ms > m_adsClockMs) {
      m_ads->AdvanceClock(static_cast<int>(ms - m_adsClockMs));
      m_adsClockMs = ms;
    }
    m_ads->WaitIdle();
  }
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
  uint64_t r = Runtime::Current().Rng()() >> 40;
  float t = static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
  return min + (max - min) * t;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(Runtime::Current().Rng());
}

}  // namespace rt
