#include "rt/motion/Animation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/data/Assets.h"
#include "rt/data/Json.h"

namespace rt {

AnimationClipError::AnimationClipError(const std::string& file, const std::string& jsonPath, const std::string& message)
    : std::runtime_error(JsonFault::Text(JsonFault::Form::AtPointer, file, jsonPath, message)) {}

// ---------------------------------------------------------------------------------------
// The system: the list of enabled animations and the clip cache.

AnimationSystem::AnimationSystem(Runtime& runtime) : m_runtime(runtime) {}
AnimationSystem::~AnimationSystem() {
  if (m_pending.valid()) m_pending.wait();
}

void AnimationSystem::Step() {
  const float dt = m_runtime.DeltaTime();
  // Sampling writes transforms only and calls no game code, so the list cannot change
  // under this loop.
  for (Animation* a : m_active) Scene::Guard("animation", a, [a, dt] { a->Sample(dt); });
}

namespace {
constexpr std::string_view kClipExtension = ".clip.json";

// The clip's name when its file gives none: the path's last part.
std::string_view DefaultClipName(std::string_view path) {
  if (size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path;
}
}  // namespace

void AnimationSystem::Prefetch() {
  if (m_pending.valid()) return;
  // The worker has its own copy of the folder's name and touches nothing of the runtime.
  m_pending = std::async(std::launch::async, [root = m_runtime.GetAssets().Root()] {
    ReadAheads out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() <= kClipExtension.size() || !name.ends_with(kClipExtension) || !it->is_regular_file(ec)) continue;
      std::string rel = it->path().lexically_relative(root).generic_string();
      const std::string file = rel;
      rel.resize(rel.size() - kClipExtension.size());
      std::optional<std::string> text = Assets::ReadWholeFile(it->path());
      if (!text) continue;
      ReadAhead entry;
      try {
        entry.clip = AnimationClip::Parse(*text, file, DefaultClipName(rel));
      } catch (const AnimationClipError& e) {
        entry.refusal = std::string("animation clip ") + e.what();
      } catch (...) {
        continue;  // left for LoadClip, which meets it the same way
      }
      entry.text = std::move(*text);
      out.emplace(std::move(rel), std::move(entry));
    }
    return out;
  });
}

std::optional<AnimationSystem::ReadAhead> AnimationSystem::TakeReadAhead(std::string_view path) {
  if (m_pending.valid()) {
    try {
      m_readAhead = m_pending.get();
    } catch (...) {
      // Nothing read ahead: every clip is read here, as without it.
    }
  }
  auto it = m_readAhead.find(path);
  if (it == m_readAhead.end()) return std::nullopt;
  ReadAhead entry = std::move(it->second);
  m_readAhead.erase(it);
  return entry;
}

std::shared_ptr<const AnimationClip> AnimationSystem::LoadClip(std::string_view path) {
  if (auto it = m_clips.find(path); it != m_clips.end()) return it->second;
  const std::string file = std::string(path) + std::string(kClipExtension);
  auto text = m_runtime.GetAssets().ReadFile(file);
  std::optional<ReadAhead> ahead = TakeReadAhead(path);
  if (!text) {
    // Not cached: a file that appears later is found.
    Log::Error("animation clip " + std::string(path) + ": no such clip (" + file + ")");
    return nullptr;
  }
  std::shared_ptr<const AnimationClip> clip;
  if (ahead && ahead->text == *text) {
    clip = std::move(ahead->clip);
    if (!ahead->refusal.empty()) Log::Error(ahead->refusal);
  } else {
    try {
      clip = AnimationClip::Parse(*text, file, DefaultClipName(path));
    } catch (const AnimationClipError& e) {
      Log::Error(std::string("animation clip ") + e.what());
    }
  }
  m_clips.emplace(std::string(path), clip);  // a refused clip is reported once
  return clip;
}

void AnimationSystem::Add(Animation& a) {
  if (a.m_slot != SIZE_MAX) return;
  a.m_slot = m_active.size();
  m_active.push_back(&a);
}

void AnimationSystem::Remove(Animation& a) {
  if (a.m_slot == SIZE_MAX) return;
  Animation* last = m_active.back();
  m_active[a.m_slot] = last;
  last->m_slot = a.m_slot;
  m_active.pop_back();
  a.m_slot = SIZE_MAX;
}

// ---------------------------------------------------------------------------------------
// The component.

namespace {

template <class Key>
bool Increasing(const std::vector<Key>& keys) {
  for (size_t k = 1; k < keys.size(); ++k)
    if (!(keys[k - 1].time < keys[k].time)) return false;
  return true;
}

}  // namespace

// The first half of glm::slerp(a, b, ·), which depends on the keys alone.
Animation::Turn Animation::TurnBetween(const Quaternion& a, const Quaternion& b) {
  Turn turn;
  float cosTheta = glm::dot(a, b);
  if (cosTheta < 0.0f) {
    turn.flip = true;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 1.0f - glm::epsilon<float>()) {
    turn.linear = true;
    return turn;
  }
  turn.angle = std::acos(cosTheta);
  turn.sine = std::sin(turn.angle);
  return turn;
}

void Animation::Describe(TypeBuilder<Animation>& b) {
  b.Field("clips", &Animation::clips)
      .Field("defaultClip", &Animation::defaultClip)
      .Field("playAutomatically", &Animation::playAutomatically);
}

void Animation::Awake() {
  AnimationSystem& system = GetGameObject().GetScene().GetRuntime().GetAnimation();
  for (const std::string& path : clips)
    if (auto clip = system.LoadClip(path)) AddClip(std::move(clip));
}

void Animation::OnEnable() {
  GetGameObject().GetScene().GetRuntime().GetAnimation().Add(*this);
  if (playAutomatically && !defaultClip.empty()) Play(defaultClip);
}

void Animation::OnDisable() { GetGameObject().GetScene().GetRuntime().GetAnimation().Remove(*this); }

bool Animation::AddClip(std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return false;
  if (Find(clip->name)) {
    Log::Error("Animation on " + GetGameObject().Name() + ": a second clip named \"" + clip->name + "\" is left out");
    return false;
  }
  State s;
  s.clip = std::move(clip);
  s.cursors.resize(s.clip->tracks.size());
  for (size_t i = 0; i < s.clip->tracks.size(); ++i) {
    const AnimationClip::Track& track = s.clip->tracks[i];
    TrackCursor& c = s.cursors[i];
    c.turns = static_cast<uint32_t>(s.turns.size());
    c.sorted = Increasing(track.position) && Increasing(track.rotation) && Increasing(track.scale);
    for (size_t k = 1; k < track.rotation.size(); ++k)
      s.turns.push_back(TurnBetween(track.rotation[k - 1].value, track.rotation[k].value));
  }
  // Room for the binding made at the clip's first sampling, so that a clip first played
  // mid-run (a jump, a fall) allocates nothing then.
  s.bindings.reserve(s.clip->tracks.size());
  size_t tracks = s.clip->tracks.size();
  for (const State& o : m_states) tracks += o.clip->tracks.size();
  m_bindings.reserve(tracks);
  const int layer = s.clip->layer;
  auto at = std::find_if(m_states.begin(), m_states.end(), [layer](const State& o) { return o.clip->layer > layer; });
  m_states.insert(at, std::move(s));
  return true;
}

Animation::State* Animation::Find(std::string_view name) {
  for (State& s : m_states)
    if (s.clip->name == name) return &s;
  return nullptr;
}

const Animation::State* Animation::Find(std::string_view name) const {
  for (const State& s : m_states)
    if (s.clip->name == name) return &s;
  return nullptr;
}

Animation::State* Animation::FindOrLog(std::string_view name, const char* call) {
  State* s = Find(name);
  if (!s) Log::Error(std::string(call) + " on " + GetGameObject().Name() + ": no clip named \"" + std::string(name) + "\"");
  return s;
}

void Animation::StopState(State& s) {
  s.playing = false;
  s.fading = false;
  s.weight = 0;
}

bool Animation::Play(std::string_view name) {
  State* target = FindOrLog(name, "Animation.Play");
  if (!target) return false;
  for (State& s : m_states)
    if (&s != target && s.clip->layer == target->clip->layer) StopState(s);
  target->playing = true;
  target->fading = false;
  target->weight = 1;
  target->time = 0;
  target->freshTime = true;
  return true;
}

bool Animation::CrossFade(std::string_view name, float seconds) {
  State* target = FindOrLog(name, "Animation.CrossFade");
  if (!target) return false;
  if (!target->playing) {
    target->playing = true;
    target->time = 0;
    target->weight = 0;
    target->freshTime = true;
  }
  for (State& s : m_states) {
    if (!s.playing || s.clip->layer != target->clip->layer) continue;
    const float to = &s == target ? 1.0f : 0.0f;
    if (seconds <= 0) {
      s.fading = false;
      s.weight = to;
      if (to == 0) StopState(s);
      continue;
    }
    // Each weight moves from where it is now, so an interrupted fade does not jump.
    s.fading = true;
    s.freshFade = true;
    s.fadeFrom = s.weight;
    s.fadeTo = to;
    s.fadeElapsed = 0;
    s.fadeLength = seconds;
  }
  return true;
}

bool Animation::IsPlaying(std::string_view name) const {
  const State* s = Find(name);
  return s && s->playing;
}

bool Animation::IsPlaying() const {
  return std::any_of(m_states.begin(), m_states.end(), [](const State& s) { return s.playing; });
}

void Animation::Stop() {
  for (State& s : m_states) StopState(s);
}

void Animation::Stop(std::string_view name) {
  if (State* s = Find(name)) StopState(*s);
}

bool Animation::HasClip(std::string_view name) const { return Find(name) != nullptr; }

float Animation::Weight(std::string_view name) const {
  const State* s = Find(name);
  return s && s->playing ? s->weight : 0.0f;
}

float Animation::ClipTime(std::string_view name) const {
  const State* s = Find(name);
  return s ? s->time : 0.0f;
}

// Paths are resolved once per clip: transforms are kept as handles, so a descendant
// removed later is skipped, and one missing now stays missing for this clip.
void Animation::Bind(State& s) {
  s.bound = true;
  s.bindings.assign(s.clip->tracks.size(), -1);
  Transform& root = GetTransform();
  for (size_t i = 0; i < s.clip->tracks.size(); ++i) {
    const std::string& path = s.clip->tracks[i].path;
    Transform* t = path.empty() ? &root : root.Find(path);
    if (!t) continue;
    auto same = std::find_if(m_bindings.begin(), m_bindings.end(),
                             [t](const Binding& b) { return b.transform.Get() == t; });
    if (same == m_bindings.end()) {
      m_bindings.emplace_back();
      m_bindings.back().transform = RefOf(*t);
      m_bindings.back().live = true;  // found below the object just now
      same = m_bindings.end() - 1;
    }
    s.bindings[i] = static_cast<int>(same - m_bindings.begin());
  }
}

void Animation::Advance(State& s, float dt) {
  if (s.freshTime) {
    s.freshTime = false;
  } else {
    s.time += dt;
  }
  if (s.fading) {
    if (s.freshFade) {
      s.freshFade = false;
    } else {
      s.fadeElapsed += dt;
    }
    if (s.fadeElapsed >= s.fadeLength) {
      s.fading = false;
      s.weight = s.fadeTo;
    } else {
      s.weight = s.fadeFrom + (s.fadeTo - s.fadeFrom) * (s.fadeElapsed / s.fadeLength);
    }
    if (!s.fading && s.weight <= 0) StopState(s);
  }
}

namespace {

// Index of the first key after t (keys sorted by time); the pair around t is [i-1, i].
// `cursor` holds the answer for the last time asked, which is checked first, then the key
// after it (time goes forwards), before the keys are searched.
template <class Key>
size_t KeyAfter(const std::vector<Key>& keys, float t, uint32_t& cursor, bool sorted) {
  const size_t n = keys.size();
  if (sorted) {
    for (size_t i = cursor; i <= n && i <= size_t{cursor} + 1; ++i) {
      if (i > 0 && t < keys[i - 1].time) break;
      if (i == n || t < keys[i].time) {
        cursor = static_cast<uint32_t>(i);
        return i;
      }
    }
  }
  const size_t i = static_cast<size_t>(
      std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; }) - keys.begin());
  cursor = static_cast<uint32_t>(i);
  return i;
}

// Inlined, as SampleRotation: a vector returned in registers and stored in halves would be
// read back whole, which stalls the blend that follows.
[[gnu::always_inline]] inline Vector3 SampleVector(const std::vector<AnimationClip::VectorKey>& keys, float t,
                                                   uint32_t& cursor, bool sorted) {
  size_t i = KeyAfter(keys, t, cursor, sorted);
  if (i == 0) return keys.front().value;
  if (i == keys.size()) return keys.back().value;
  const auto& a = keys[i - 1];
  const auto& b = keys[i];
  return a.value + (b.value - a.value) * ((t - a.time) / (b.time - a.time));
}

}  // namespace

// glm::slerp(a, b, u) of keys i-1 and i, its first half taken from the turn between them.
[[gnu::always_inline]] inline Quaternion Animation::SampleRotation(const std::vector<AnimationClip::RotationKey>& keys, const Turn* turns, float t,
                                     uint32_t& cursor, bool sorted) {
  size_t i = KeyAfter(keys, t, cursor, sorted);
  if (i == 0) return keys.front().value;
  if (i == keys.size()) return keys.back().value;
  const auto& a = keys[i - 1];
  const auto& b = keys[i];
  const float u = (t - a.time) / (b.time - a.time);
  const Turn& turn = turns[i - 1];
  if (turn.linear) return glm::slerp(a.value, b.value, u);
  const Quaternion z = turn.flip ? -b.value : b.value;
  return (std::sin((1.0f - u) * turn.angle) * a.value + std::sin(u * turn.angle) * z) / turn.sine;
}

void Animation::Sample(float dt) {
  bool any = false;
  for (State& s : m_states) {
    if (!s.playing) continue;
    Advance(s, dt);
    any = true;
  }
  if (!any) return;

  // A descendant moved out from under the object is no longer its part: leave it alone
  // while it is away.
  const Transform& root = GetTransform();
  for (Binding& b : m_bindings) {
    const Transform* tr = b.transform.Get();
    b.live = tr && tr->IsChildOf(root);
  }

  for (auto first = m_states.begin(); first != m_states.end();) {
    const int layer = first->clip->layer;
    auto last = std::find_if(first, m_states.end(), [layer](const State& s) { return s.clip->layer != layer; });

    for (Binding& b : m_bindings) {
      b.position = b.scale = Vector3(0, 0, 0);
      b.rotation = Vector4(0, 0, 0, 0);
      b.positionWeight = b.rotationWeight = b.scaleWeight = 0;
    }
    bool layerAny = false;
    for (auto it = first; it != last; ++it) {
      State& s = *it;
      if (!s.playing) continue;
      // A once-clip past its end writes its last pose this once, then stops.
      const bool ended = s.clip->wrap == WrapMode::Once && s.time >= s.clip->length;
      if (s.weight <= 0) {
        if (ended) StopState(s);
        continue;
      }
      if (!s.bound) Bind(s);
      float t = s.time;
      if (s.clip->wrap == WrapMode::Loop) {
        t = s.time = Math::Repeat(s.time, s.clip->length);
      } else if (ended) {
        t = s.time = s.clip->length;
      }
      const float w = s.weight;
      for (size_t i = 0; i < s.clip->tracks.size(); ++i) {
        if (s.bindings[i] < 0) continue;
        Binding& b = m_bindings[static_cast<size_t>(s.bindings[i])];
        if (!b.live) continue;
        const AnimationClip::Track& track = s.clip->tracks[i];
        TrackCursor& c = s.cursors[i];
        if (!track.position.empty()) {
          b.position += SampleVector(track.position, t, c.position, c.sorted) * w;
          b.positionWeight += w;
        }
        if (!track.rotation.empty()) {
          Quaternion q = SampleRotation(track.rotation, s.turns.data() + c.turns, t, c.rotation, c.sorted);
          Vector4 v(q.x, q.y, q.z, q.w);
          // q and −q are one rotation; add them on the same side.
          if (glm::dot(v, b.rotation) < 0) v = -v;
          b.rotation += v * w;
          b.rotationWeight += w;
        }
        if (!track.scale.empty()) {
          b.scale += SampleVector(track.scale, t, c.scale, c.sorted) * w;
          b.scaleWeight += w;
        }
        layerAny = true;
      }
      if (ended) StopState(s);  // holds the last pose: nothing writes it from now on
    }

    if (layerAny) {
      for (Binding& b : m_bindings) {
        if (b.positionWeight <= 0 && b.rotationWeight <= 0 && b.scaleWeight <= 0) continue;
        Transform* tr = b.transform.Get();
        if (!b.live) continue;
        if (!b.touched) {
          b.touched = true;
          b.outPosition = tr->LocalPosition();
          b.outRotation = tr->LocalRotation();
          b.outScale = tr->LocalScale();
        }
        // A layer whose weights add up to less than 1 leaves the rest to what is below
        // it (lower layers, or the pose as it was), so fades start from the present pose.
        if (b.positionWeight > 0) {
          Vector3 p = b.position / b.positionWeight;
          b.outPosition = b.positionWeight >= 1 ? p : b.outPosition + (p - b.outPosition) * b.positionWeight;
        }
        if (b.rotationWeight > 0) {
          Vector4 v = glm::normalize(b.rotation);
          Quaternion q(v.w, v.x, v.y, v.z);
          b.outRotation = b.rotationWeight >= 1 ? q : glm::slerp(b.outRotation, q, b.rotationWeight);
        }
        if (b.scaleWeight > 0) {
          Vector3 s = b.scale / b.scaleWeight;
          b.outScale = b.scaleWeight >= 1 ? s : b.outScale + (s - b.outScale) * b.scaleWeight;
        }
      }
    }
    first = last;
  }

  for (Binding& b : m_bindings) {
    if (!b.touched) continue;
    b.touched = false;
    if (Transform* tr = b.transform.Get()) tr->SetLocalPose(b.outPosition, b.outRotation, b.outScale);
  }
}

void RegisterAnimationTypes(TypeRegistry& types) { types.Register<Animation>(); }

}  // namespace rt
