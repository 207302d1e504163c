// The runtime put together: the one file that sees every subsystem. It makes each facility,
// registers its component types and attaches it at its step of the frame (the frame itself
// is in core/Runtime.cpp), and takes them down again in the reverse order.

#include <algorithm>

#include "rt/audio/Audio.h"
#include "rt/audio/Haptics.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/PrefsStore.h"
#include "rt/motion/Animation.h"
#include "rt/motion/Decorations.h"
#include "rt/motion/Tween.h"
#include "rt/physics/Physics.h"
#include "rt/platform/Host.h"
#include "rt/platform/SimulatedAds.h"
#include "rt/render/Mesh.h"
#include "rt/render/Particles.h"
#include "rt/render/Trail.h"
#include "rt/ui/Ui.h"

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
  m_physicsWorld = std::make_unique<PhysicsWorld>(*this);
  m_tweenSystem = std::make_unique<TweenSystem>(*this);
  m_animationSystem = std::make_unique<AnimationSystem>(*this);
  m_decorationSystem = std::make_unique<DecorationSystem>(*this);
  m_uiSystem = std::make_unique<UiSystem>(*this);
  m_audioSystem = std::make_unique<AudioSystem>(*this);
  m_hapticsSystem = std::make_unique<HapticsSystem>(*this);
  m_physics = m_physicsWorld.get();
  m_tweens = m_tweenSystem.get();
  m_animation = m_animationSystem.get();
  m_decorations = m_decorationSystem.get();
  m_widgets = m_uiSystem.get();
  m_scene = std::make_unique<Scene>(*this);
  m_host = std::make_unique<SimulatedHost>();
  if (m_options.adNetwork) {
    AdNetworkSettings ads = AdNetworkSettings::Load(*m_assets);
    if (!m_options.adMode.empty() && !AdNetworkSettings::ApplyMode(m_options.adMode, ads))
      Log::Error("ad network: unknown mode \"" + m_options.adMode + "\"; settings/ads.json applies as it is");
    m_ads = std::make_unique<SimulatedAds>(*this, std::move(ads));
    m_ads->UseManualClock();
    m_adsClock = std::make_unique<AdNetworkClock>(*this, *m_ads);
  }
}

Runtime::~Runtime() {
  // OnDestroy hooks still see a whole runtime.
  m_scene->Clear();
  m_routines.StopAll();
  m_scene.reset();
  m_adsClock.reset();
  m_ads.reset();
  m_host.reset();
  m_hapticsSystem.reset();
  m_audioSystem.reset();
  m_uiSystem.reset();
  m_decorationSystem.reset();
  m_animationSystem.reset();
  m_tweenSystem.reset();
  m_physicsWorld.reset();
  // Runtimes may go in any order: the current one is the last made that is still alive.
  s_live.erase(std::find(s_live.begin(), s_live.end(), this));
  s_current = s_live.empty() ? nullptr : s_live.back();
}

std::vector<GameObject*> Runtime::LoadScene(std::string_view path) {
  TemplatePtr scene = m_assets->LoadScene(path);
  return scene->InstantiateAll(*m_scene);
}

}  // namespace rt
