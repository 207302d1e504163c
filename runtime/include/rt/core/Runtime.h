#pragma once
// The runtime: the scene and the facilities around it, and Step(dt), the one call that
// runs a frame. One runtime is current at a time; the static facades (Time, Input,
// Random, Prefs, Assets, GameObject::Find) reach it.
//
// The core knows the facilities by name only: they are made, attached and destroyed by the
// runtime's constructor and destructor (runtime/src/RuntimeAssembly.cpp), the one place that
// sees every subsystem.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "rt/core/ComponentType.h"
#include "rt/core/FrameSystem.h"
#include "rt/core/Input.h"
#include "rt/core/RoutineScheduler.h"
#include "rt/core/Scene.h"

namespace rt {

class Assets;
class PrefsStore;
class PhysicsWorld;
class TweenSystem;
class AnimationSystem;
class DecorationSystem;
class UiSystem;
class AudioSystem;
class HapticsSystem;
class SimulatedAds;
class SimulatedHost;

struct RuntimeOptions {
  std::filesystem::path assetsDir;  ///< where resources are found by path
  std::filesystem::path dataDir;    ///< where the preferences store lives; empty: none
  uint64_t randomSeed = 1;
  /// Make the desktop's simulated ad network (GetAds()). Off, AdSdk has no network unless
  /// someone else registers one: Init fails and loads never answer. The game's app turns it
  /// on; tests ask for it when they want it.
  bool adNetwork = false;
  /// A mode of AdNetworkSettings::Modes() laid over "settings/ads" when the network is made;
  /// empty: the file as it is.
  std::string adMode;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The current runtime (the last one made that is still alive).
  static Runtime& Current();
  static bool HasCurrent() { return s_current != nullptr; }

  /// Runs one frame of dt seconds (see the step list in Runtime.cpp).
  void Step(float dt);
  /// Steps frames of dt until `seconds` of game time have passed.
  void Simulate(float seconds, float dt = 1.0f / 60.0f);

  /// Builds the scene file at <path>.scene.json under the roots (Awake for all, Start at
  /// the next frame). Throws TemplateError when it is refused; nothing is left built then.
  std::vector<GameObject*> LoadScene(std::string_view path);

  Scene& GetScene() { return *m_scene; }
  TypeRegistry& GetTypes() { return m_types; }
  InputState& GetInput() { return m_input; }
  RoutineScheduler& GetRoutines() { return m_routines; }
  Assets& GetAssets() { return *m_assets; }
  /// The preferences store (an in-memory one when no data folder was given).
  PrefsStore& GetPrefs() { return *m_prefs; }
  std::mt19937_64& GetRng() { return m_rng; }

  // The facilities. Each is made with the runtime and attached at its step.
  PhysicsWorld& GetPhysics() { return *m_physicsWorld; }
  TweenSystem& GetTweens() { return *m_tweenSystem; }
  AnimationSystem& GetAnimation() { return *m_animationSystem; }
  DecorationSystem& GetDecorations() { return *m_decorationSystem; }
  UiSystem& GetUi() { return *m_uiSystem; }
  AudioSystem& GetAudio() { return *m_audioSystem; }
  HapticsSystem& GetHaptics() { return *m_hapticsSystem; }
  /// The ad network (null unless RuntimeOptions::adNetwork) and host of the desktop. The
  /// network runs on game time: at the posted-actions step it is moved to the frame's time
  /// and waited for, so what it reports arrives at a repeatable frame.
  SimulatedAds* GetAds() { return m_ads.get(); }
  SimulatedHost& GetHost() { return *m_host; }

  double Now() const { return m_now; }
  float DeltaTime() const { return m_dt; }
  uint64_t FrameCount() const { return m_frame; }

  /// From any thread: runs on the main thread at the posted-actions step, in order.
  void Post(std::function<void()> action);

  /// Facilities attached at their steps (the runtime's own by default); null to detach.
  void SetPhysics(FrameSystem* s) { m_physics = s; }
  void SetTweens(FrameSystem* s) { m_tweens = s; }
  void SetAnimation(FrameSystem* s) { m_animation = s; }
  void SetRenderer(FrameSystem* s) { m_renderer = s; }

  /// Called at the widget step after the widgets, before Update (tests).
  void SetWidgetStep(std::function<void()> fn) { m_widgetStep = std::move(fn); }

 private:
  static inline Runtime* s_current = nullptr;
  static inline std::vector<Runtime*> s_live;  // in making order; the current one is last
  RuntimeOptions m_options;
  TypeRegistry m_types;
  InputState m_input;
  RoutineScheduler m_routines;
  std::unique_ptr<Assets> m_assets;
  std::unique_ptr<PrefsStore> m_prefs;
  // Facilities outlive the scene: its objects leave them while it is cleared.
  std::unique_ptr<PhysicsWorld> m_physicsWorld;
  std::unique_ptr<TweenSystem> m_tweenSystem;
  std::unique_ptr<AnimationSystem> m_animationSystem;
  std::unique_ptr<DecorationSystem> m_decorationSystem;
  std::unique_ptr<UiSystem> m_uiSystem;
  std::unique_ptr<AudioSystem> m_audioSystem;
  std::unique_ptr<HapticsSystem> m_hapticsSystem;
  std::unique_ptr<Scene> m_scene;
  std::mt19937_64 m_rng;
  double m_now = 0;
  float m_dt = 0;
  uint64_t m_frame = 0;
  std::mutex m_postMutex;
  std::vector<std::function<void()>> m_posted;
  std::vector<std::function<void()>> m_running;
  FrameSystem* m_physics = nullptr;
  FrameSystem* m_tweens = nullptr;
  FrameSystem* m_animation = nullptr;
  FrameSystem* m_decorations = nullptr;
  FrameSystem* m_renderer = nullptr;
  FrameSystem* m_widgets = nullptr;
  std::function<void()> m_widgetStep;
  // Last, so they go first: the ad worker is joined before anything it may post to.
  std::unique_ptr<SimulatedHost> m_host;
  std::unique_ptr<SimulatedAds> m_ads;
  std::unique_ptr<FrameSystem> m_adsClock;  // the network's clock, at the posted-actions step
};

/// Game time and frame duration; both come only from the frame.
class Time {
 public:
  /// Game time in seconds, advanced at the start of every frame.
  static float Now() { return static_cast<float>(Runtime::Current().Now()); }
  /// This frame's duration.
  static float DeltaTime() { return Runtime::Current().DeltaTime(); }
  static uint64_t FrameCount() { return Runtime::Current().FrameCount(); }
};

/// The seedable random source of the current runtime.
class Random {
 public:
  /// Uniform in [min, max], both ends included.
  static float Range(float min, float max);
  /// Uniform integer in [min, max).
  static int Range(int min, int max);
  static void Seed(uint64_t seed) { Runtime::Current().GetRng().seed(seed); }
};

/// Marks the object for removal at the destruction step of this frame.
void Destroy(GameObject& obj);
inline void Destroy(const Ref<GameObject>& obj) {
  if (obj) Destroy(*obj);
}

}  // namespace rt
