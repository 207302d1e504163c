// Tweens: the records in their pool, the one path from a tween's clock to the value it
// writes, sequences, the Tweens facade and the handles.
//
// Sections:
//   the records: Record (its clock: Tick, Progress), Extra, Chunk, UserCode; At, Find, Lookup
//   settings and counts: LoadSettings, ActiveCount
//   making and ending: Create, Release, TakeShakePath, FreeShakePath, Finish, CompleteNow,
//     FinishAtCreation
//   advancing: TargetAlive, ReadStart (PrepareRotation), Goto, Apply (every kind's value), ApplyShake
//     (ExtendShake), ApplyTo,
//     AdvanceSequence, AdvanceChecked, Run, Step
//   making and finding: Made, Aimed, AddToSequence, ForTarget; the facade Tweens::*
//   handles: Tween::*, Sequence::Append, Sequence::Insert

#include "rt/motion/Tween.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <nlohmann/json.hpp>
#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Json.h"
#include "rt/motion/EaseCurves.h"
#include "rt/ui/Ui.h"

namespace rt {
namespace {

// Kinds before kTo write a transform or a slider: the step's fast path. Of them only a
// slider's write runs user code (its value-changed event).
// kTurn is a started LocalRotate whose turn fits its record (see Turn).
enum Kind : uint8_t { kMove, kLocalMoveY, kLocalRotate, kSlider, kShake, kTurn, kTo, kSequence };

enum Flag : uint8_t {
  kStarted = 1,  // start value read
  kPaused = 2,
  kNested = 4,  // belongs to a sequence
  kSnap = 8,
  kDone = 16,  // nested: has ended; top-level: completed where it was made, released at the next step
  kEnding = 32,  // a completing kill is under way; a second one from its setter does nothing
  kLinked = 64,  // SetLink named an object (kept in the Extra)
  kMadeAll = 128,  // shake: every turning point is made
};

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kChunkBits = 8;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr float kForever = std::numeric_limits<float>::infinity();
constexpr float kUnknownEnd = std::numeric_limits<float>::quiet_NaN();

// Serials are unique in the process, so a handle kept from an earlier runtime (tests make
// many) never names a tween of a later one.
uint32_t s_lastSerial = 0;
uint32_t NextSerial() {
  if (++s_lastSerial == 0) ++s_lastSerial;
  return s_lastSerial;
}

// Unclamped: Back and Elastic overshoot.
inline float Mix(float a, float b, float e) { return a + (b - a) * e; }
inline Vector3 Mix(const Vector3& a, const Vector3& b, float e) { return a + (b - a) * e; }
inline Vector3 Round(const Vector3& v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

// The shake's own generator, seeded once from the runtime's source, so that a shake can be
// replayed from its start (loops) and a run repeats with the runtime's seed.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
float Unit(uint64_t& state) { return static_cast<float>(SplitMix(state) >> 40) / static_cast<float>((1u << 24) - 1); }
Vector3 RandomDirection(uint64_t& state) {
  float z = 2 * Unit(state) - 1;
  float phi = 2 * std::numbers::pi_v<float> * Unit(state);
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// sin and cos of x for |x| <= 2.3 to a float's precision: the Taylor series to x^15 and
// x^16, summed pairwise so that the terms do not wait on each other.
[[gnu::always_inline]] inline void SinCosSmall(float x, float& sin, float& cos) {
  const float z = x * x;
  const float z2 = z * z;
  const float z4 = z2 * z2;
  const float s01 = -1.0f / 6 + z * (1.0f / 120);
  const float s23 = -1.0f / 5040 + z * (1.0f / 362880);
  const float s45 = -1.0f / 39916800 + z * (1.0f / 6227020800);
  const float s6 = -1.0f / 1307674368000;
  sin = x + x * z * ((s01 + z2 * s23) + z4 * (s45 + z2 * s6));
  const float c01 = 1.0f / 24 - z * (1.0f / 720);
  const float c23 = 1.0f / 40320 - z * (1.0f / 3628800);
  const float c45 = 1.0f / 479001600 - z * (1.0f / 87178291200);
  const float c6 = 1.0f / 20922789888000;
  cos = 1 - 0.5f * z + z2 * ((c01 + z2 * c23) + z4 * (c45 + z2 * c6));
}

// glm::normalize, inline and with its arithmetic as it is, so the bits are the same.
[[gnu::always_inline]] inline Quaternion Normalize(const Quaternion& q) {
  const float length = std::sqrt((q.w * q.w + q.x * q.x) + (q.y * q.y + q.z * q.z));  // glm's order
  if (length <= 0) return glm::identity<Quaternion>();
  const float inverse = 1 / length;
  return Quaternion(q.w * inverse, q.x * inverse, q.y * inverse, q.z * inverse);
}

// A shake's turning points and how many direction changes it makes, in the room a move
// keeps for its end value (packed, so that the record stays one cache line).
struct [[gnu::packed]] ShakeRef {
  const Vector3* points;  // the start first; see ShakeMade
  int32_t changes;
};

// A turn about one axis whose two rotations (see Extra::start) each have w and one other
// component, the others zero (the game's turns: the other angles are 0), kept in the record's
// room for its values so that the step reads no Extra. The zeros keep their signs, so the
// rotations rebuilt are the very ones the Extra would hold.
struct Turn {
  float startW, startC;      // start's w and its turning component
  float quarterW, quarterC;  // the same of quarter
  float span;                // half the turn, in radians
  uint8_t component;         // 0, 1, 2: which of x, y, z turns
  uint8_t negativeZeros;     // bits 0-2: start's components that are -0; bits 3-5: quarter's

  /// Normalize(start · cos + quarter · sin) with the same operations on the two components
  /// that are not zero; a zero one keeps the sign that mix gives it. The other squares add +0
  /// to the length, which leaves it as it is.
  [[gnu::always_inline]] Quaternion At(float cos, float sin) const {
    const float w = startW * cos + quarterW * sin;
    const float c = startC * cos + quarterC * sin;
    const float length = std::sqrt(w * w + c * c);
    if (length <= 0) return glm::identity<Quaternion>();
    const float inverse = 1 / length;
    const float v = c * inverse;
    const auto zero = [&](unsigned a) {
      const float s = std::bit_cast<float>(static_cast<uint32_t>((negativeZeros >> a) & 1u) << 31);
      const float q = std::bit_cast<float>(static_cast<uint32_t>((negativeZeros >> (a + 3)) & 1u) << 31);
      return (s * cos + q * sin) * inverse;
    };
    switch (component) {
      case 0: return Quaternion(w * inverse, v, zero(1), zero(2));
      case 1: return Quaternion(w * inverse, zero(0), v, zero(2));
      default: return Quaternion(w * inverse, zero(0), zero(1), v);
    }
  }
};

}  // namespace

// What the step reads of every tween, one cache line: the clock, the target and the values.
// The rest of a tween (links, keys, sequence places, callbacks) is its Extra.
struct alignas(64) TweenSystem::Record {
  /// Moves the clock on by dt and returns the time to show (0 .. total); `ended` once the
  /// last loop is over.
  float Tick(float dt, bool& ended);
  /// Where `time` (0 .. total) falls in the loop being played, 0..1, after yoyo.
  float Progress(float time) const;
  /// A kTurn's turn, in the room of from and to.
  Turn GetTurn() const {
    Turn turn;
    std::memcpy(&turn, reinterpret_cast<const char*>(this) + offsetof(Record, from), sizeof turn);
    return turn;
  }
  void SetTurn(const Turn& turn) {
    std::memcpy(reinterpret_cast<char*>(this) + offsetof(Record, from), &turn, sizeof turn);
  }
  void* object = nullptr;  // the Transform or Slider written
  ObjectId owner;          // the target's object; none for To
  // from and to, 24 bytes together, hold a kTurn's Turn instead (its angles are the Extra's).
  Vector3 from{0.0f};      // start value (x for single floats)
  union {
    Vector3 to{0.0f};  // end value; the per-angle turn for rotations once started
    ShakeRef shake;    // shakes
    float end;         // sequences: where the sequence ends, NaN until worked out again
  };
  uint32_t serial = 0;  // 0: free or released
  uint8_t kind = kTo;
  uint8_t flags = 0;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  int32_t loops = 1;  // -1: without end
  float duration = 0;
  float perSecond = 0;  // 1 / duration
  float elapsed = 0;    // endless tweens keep it below two loops
};

[[gnu::always_inline]] inline float TweenSystem::Record::Tick(float dt, bool& ended) {
  elapsed += dt;
  if (loops < 0) {
    // Endless: stay below two loops, so precision holds and yoyo keeps its direction.
    const float cycle = 2 * duration;
    if (elapsed >= cycle) {
      if (cycle <= 0) return 0;
      elapsed = std::fmod(elapsed, cycle);
    }
    return elapsed;
  }
  const float total = duration * static_cast<float>(loops);
  if (elapsed >= total) {
    ended = true;
    return total;
  }
  return elapsed;
}

[[gnu::always_inline]] inline float TweenSystem::Record::Progress(float time) const {
  if (duration <= 0) return 1;
  int64_t loop = 0;
  float p = 1;
  if (loops >= 0 && time >= duration * static_cast<float>(loops)) {
    loop = loops - 1;
  } else if (time < duration) {  // the first two loops (all an endless tween has): no floor
    p = time * perSecond;
  } else if (time < 2 * duration) {
    p = time * perSecond - 1;
    loop = 1;
  } else {
    float whole = std::floor(time / duration);
    p = (time - whole * duration) / duration;
    loop = static_cast<int64_t>(whole);
  }
  return loopType == LoopType::Yoyo && (loop & 1) ? 1 - p : p;
}

// The rest of a tween: what only some kinds need and what the step reads only off its fast
// path. The first line holds what a float tween in a sequence reads at every frame, the
// second a one-axis turn's rotations.
struct alignas(64) TweenSystem::Extra {
  std::function<void(float)> set;
  // Sequences: children in order; a child keeps its place on the sequence's clock.
  uint32_t next = kNone;
  float insertAt = 0;
  ObjectId link;  // SetLink's object (the record's kLinked says there is one)
  uint32_t parent = kNone;
  uint32_t firstChild = kNone;
  uint32_t lastChild = kNone;
  uint32_t made = 0;  // shake: turning points made so far, until the record's kMadeAll
  // Rotation about one axis (the other angles stay): the local rotation at eased progress e
  // is cos(span · e) · start + sin(span · e) · quarter, where start is the rotation the
  // angles have at the start and quarter the same with the turning angle 180° further.
  alignas(64) Quaternion start = glm::identity<Quaternion>();
  Quaternion quarter = glm::identity<Quaternion>();
  float span = 0;  // half the turn, in radians
  bool oneAxis = false;
  const void* key = nullptr;  // what KillTarget / PauseTarget match
  const Component* linkComponent = nullptr;
  std::function<void()> onComplete;
  std::function<float()> get;
  // Shake: what makes its turning points (the generator and the swing's direction stand
  // where the last one left them), kept in m_shakePaths[path].
  float strength = 0;
  float randomness = 0;
  uint64_t seed = 0;
  uint64_t rng = 0;
  Vector3 axis{0.0f};
  uint32_t path = kNone;
  // kTurn: the start angles and the per-angle turn, which its record's values gave way to.
  Vector3 angles{0.0f};
  Vector3 turn{0.0f};
};

// Records never move once made, so a reference survives user code that makes tweens.
struct TweenSystem::Chunk {
  Record records[kChunkSize];
  Extra extras[kChunkSize];
};

// Marks user code (callbacks, getters, setters) or the step on the stack: records ended
// meanwhile are freed only once it has returned, so a running callback keeps its storage.
class TweenSystem::UserCode {
 public:
  explicit UserCode(TweenSystem& s) : m_s(s) { ++m_s.m_userDepth; }
  ~UserCode() {
    if (--m_s.m_userDepth == 0) m_s.FlushReleases();
  }
  UserCode(const UserCode&) = delete;
  UserCode& operator=(const UserCode&) = delete;

 private:
  TweenSystem& m_s;
};

TweenSystem::TweenSystem(Runtime& runtime) : m_runtime(runtime) {
  static_assert(sizeof(Record) == 64, "a record is one cache line");
  static_assert(offsetof(Record, to) == offsetof(Record, from) + sizeof(Vector3) &&
                    sizeof(Turn) <= 2 * sizeof(Vector3),
                "a turn fits the record's from and to");
  LoadSettings();
  // The first records are made with the system, so the first tween of a run (a tap's)
  // allocates nothing.
  m_chunks.reserve(16);
  AddChunk();
}

void TweenSystem::AddChunk() {
  m_chunks.push_back(std::make_unique<Chunk>());
  // The lists of record indices get room for every record now, so that ending and making
  // tweens later never grows them in a frame.
  const size_t records = m_chunks.size() * kChunkSize;
  m_free.reserve(records);
  m_releases.reserve(records);
  if (m_active.capacity() < records) m_active.reserve(records);
}
TweenSystem::~TweenSystem() = default;

TweenSystem::Record& TweenSystem::At(uint32_t index) const {
  return m_chunks[index >> kChunkBits]->records[index & (kChunkSize - 1)];
}
TweenSystem::Extra& TweenSystem::ExtraAt(uint32_t index) const {
  return m_chunks[index >> kChunkBits]->extras[index & (kChunkSize - 1)];
}

TweenSystem::Record* TweenSystem::Find(const Tween& t) const {
  if (t.m_serial == 0 || t.m_index >= m_size) return nullptr;
  Record& r = At(t.m_index);
  return r.serial == t.m_serial ? &r : nullptr;
}

// What a handle names in the current runtime; both null without a runtime, the record null
// once the tween is over (or the handle is from an earlier runtime).
struct TweenSystem::Named {
  TweenSystem* sys = nullptr;
  Record* r = nullptr;
};

TweenSystem::Named TweenSystem::Lookup(const Tween& t) {
  if (!Runtime::HasCurrent()) return {};
  TweenSystem& sys = Runtime::Current().GetTweens();
  return {&sys, sys.Find(t)};
}

void TweenSystem::LoadSettings() {
  m_defaultEase = Ease::OutQuad;
  std::optional<std::string> text = m_runtime.GetAssets().LoadText("settings/tween");
  if (!text) return;
  // The file is one setting: any fault is one line, and the default stays.
  const JsonSource source{"settings/tween", JsonFault::Form::InFile};
  const std::string stays = "; the default easing stays OutQuad";
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  const JsonReader root(doc, source);
  try {
    root.Expect(!doc.is_discarded() && root.IsObject(), "not a JSON object" + stays);
    std::optional<JsonReader> name = root.Optional("defaultEase");
    if (!name) return;
    const std::string& easeName = name->String("defaultEase is not a name" + stays);
    std::optional<Ease> ease = Easing::FromName(easeName);
    name->Expect(ease.has_value(), "unknown easing \"" + easeName + "\"" + stays);
    m_defaultEase = *ease;
  } catch (const JsonReadError& e) {
    Log::Error(e.what());
  }
}

size_t TweenSystem::ActiveCount() const {
  size_t n = 0;
  for (const Entry& e : m_active) {
    if (e.serial == 0) continue;
    const Record& r = At(e.index);
    if (r.serial == e.serial && !(r.flags & (kNested | kDone))) ++n;
  }
  return n;
}

// ---- making and ending ----

Tween TweenSystem::Create(uint8_t kind, const void* key, void* object, ObjectId owner, float duration) {
  uint32_t index;
  if (!m_free.empty()) {
    index = m_free.back();
    m_free.pop_back();
  } else {
    if (m_size == m_chunks.size() * kChunkSize) AddChunk();
    index = m_size++;
  }
  Record& r = At(index);
  r = Record{};
  r.serial = NextSerial();
  r.kind = kind;
  r.ease = m_defaultEase;
  r.duration = duration > 0 ? duration : 0;  // NaN and negatives too
  r.perSecond = r.duration > 0 ? 1 / r.duration : 0;
  r.object = object;
  r.owner = owner;
  Extra& x = ExtraAt(index);
  x.key = key;
  x.link = {};
  x.linkComponent = nullptr;
  x.parent = x.firstChild = x.lastChild = x.next = kNone;
  x.insertAt = 0;
  if (kind == kSequence) r.end = kUnknownEnd;
  if (m_active.size() == m_active.capacity() && m_userDepth == 0) CompactActive();
  m_active.push_back({index, r.serial});
  return Tween(index, r.serial);
}

void TweenSystem::Release(uint32_t index) {
  Record& r = At(index);
  if (r.serial == 0) return;
  r.serial = 0;
  for (uint32_t c = ExtraAt(index).firstChild; c != kNone; c = ExtraAt(c).next) Release(c);
  if (m_userDepth > 0) {
    m_releases.push_back(index);
    return;
  }
  Extra& x = ExtraAt(index);
  x.onComplete = nullptr;
  x.get = nullptr;
  x.set = nullptr;
  FreeShakePath(x);
  m_free.push_back(index);
}

void TweenSystem::FlushReleases() {
  // Freeing drops captured state, whose destructors are user code too.
  while (!m_releases.empty()) {
    uint32_t index = m_releases.back();
    m_releases.pop_back();
    Extra& x = ExtraAt(index);
    ++m_userDepth;
    x.onComplete = nullptr;
    x.get = nullptr;
    x.set = nullptr;
    --m_userDepth;
    FreeShakePath(x);
    m_free.push_back(index);
  }
}

// A shake keeps its turning points in a list of the pool's own, so that a shake started on
// a warm pool finds one with room and allocates nothing.
uint32_t TweenSystem::TakeShakePath(int changes) {
  uint32_t path;
  if (!m_freeShakePaths.empty()) {
    path = m_freeShakePaths.back();
    m_freeShakePaths.pop_back();
  } else {
    path = static_cast<uint32_t>(m_shakePaths.size());
    m_shakePaths.emplace_back();
  }
  std::vector<Vector3>& points = m_shakePaths[path];
  points.clear();
  // The start, the turning points and the end; more only as far as a very long one plays.
  points.reserve(static_cast<size_t>(std::min(changes, 4096)) + 2);
  return path;
}

void TweenSystem::FreeShakePath(Extra& x) {
  if (x.path == kNone) return;
  m_freeShakePaths.push_back(x.path);
  x.path = kNone;
  x.made = 0;
}

// Ends a record whose getter or setter failed, or whose target is gone: no callback.
void TweenSystem::EndNested(uint32_t index, bool complete) {
  Record& r = At(index);
  const uint32_t serial = r.serial;
  if (r.flags & kDone) return;
  if (complete && TargetAlive(index)) {
    r.flags |= kEnding;
    if (r.loops < 0) {
      r.loops = 1;  // an endless tween completes at the end of a forward loop
      ForgetEnd(index);
    }
    if (!Goto(r, index, TotalDuration(index)) || r.serial != serial || (r.flags & kDone)) return;
    r.flags |= kDone;
    RunCallback(index, std::move(ExtraAt(index).onComplete));
    return;
  }
  r.flags |= kDone;
}

void TweenSystem::RunCallback(uint32_t index, std::function<void()> fn) {
  if (!fn) return;
  const Record& r = At(index);
  const Component* blame = LinkAlive(r, index) ? ExtraAt(index).linkComponent : nullptr;
  UserCode user(*this);
  Scene::Guard("tween callback", blame, fn);
}

// Completion at the step where the tween ends: it is killed, then its callback runs once.
void TweenSystem::Finish(uint32_t index) {
  std::function<void()> fn = std::move(ExtraAt(index).onComplete);
  const Component* blame =
      LinkAlive(At(index), index) ? ExtraAt(index).linkComponent : nullptr;
  Release(index);
  if (!fn) return;
  UserCode user(*this);
  Scene::Guard("tween callback", blame, fn);
}

// A completing kill: the end values first (of every nested tween too), then the callbacks.
void TweenSystem::CompleteNow(uint32_t index) {
  UserCode user(*this);
  Record& r = At(index);
  const uint32_t serial = r.serial;
  if (r.flags & kDone) {  // completed where it was made; its callback has run or never will
    Release(index);
    return;
  }
  if (r.kind == kSequence) {
    if (!TargetAlive(index)) {
      Release(index);
      return;
    }
    r.flags |= kEnding;
    for (uint32_t c = ExtraAt(index).firstChild; c != kNone; c = ExtraAt(c).next) {
      EndNested(c, true);
      if (r.serial != serial) return;
    }
    Finish(index);
    return;
  }
  if (!TargetAlive(index)) {
    Release(index);
    return;
  }
  r.flags |= kEnding;
  if (r.loops < 0) r.loops = 1;  // an endless tween completes at the end of a forward loop
  if (!Goto(r, index, TotalDuration(index)) || r.serial != serial) return;
  Finish(index);
}

void TweenSystem::FinishAtCreation(Tween t) {
  UserCode user(*this);
  Record& r = At(t.m_index);
  if (r.kind == kTo) {
    // The end value is the whole story; the getter is not asked.
    Extra& x = ExtraAt(t.m_index);
    r.flags |= kStarted;
    float end = r.to.x;
    if (!Scene::Guard("tween setter", nullptr, [&] { x.set(end); })) {
      Release(t.m_index);
      return;
    }
  } else if (!Goto(r, t.m_index, 0)) {
    return;
  }
  if (r.serial == t.m_serial) r.flags |= kDone;
}

// ---- advancing ----

float TweenSystem::TotalDuration(uint32_t index) {
  const Record& r = At(index);
  if (r.kind == kSequence) return SequenceEnd(index);
  return r.loops < 0 ? kForever : r.duration * static_cast<float>(r.loops);
}

// Worked out again only after its children or their loops change.
float TweenSystem::SequenceEnd(uint32_t index) {
  Record& seq = At(index);
  if (!std::isnan(seq.end)) [[likely]]
    return seq.end;
  float end = 0;
  for (uint32_t c = ExtraAt(index).firstChild; c != kNone; c = ExtraAt(c).next)
    end = std::max(end, ExtraAt(c).insertAt + TotalDuration(c));
  seq.end = end;
  return end;
}

// A nested tween's loops changed: its sequence ends elsewhere.
void TweenSystem::ForgetEnd(uint32_t index) {
  if (At(index).flags & kNested) At(ExtraAt(index).parent).end = kUnknownEnd;
}

// SetLink's object is there (false without one).
[[gnu::always_inline]] inline bool TweenSystem::LinkAlive(const Record& r, uint32_t index) const {
  return (r.flags & kLinked) && detail::ObjectSlots::Alive(ExtraAt(index).link);
}

// The target's object and SetLink's are there (those it has).
[[gnu::always_inline]] inline bool TweenSystem::OwnersAlive(const Record& r, uint32_t index) const {
  return (r.owner.generation == 0 || detail::ObjectSlots::Alive(r.owner)) &&
         (!(r.flags & kLinked) || detail::ObjectSlots::Alive(ExtraAt(index).link));
}

[[gnu::always_inline]] inline bool TweenSystem::TargetAlive(uint32_t index) {
  // A nested tween belongs to its sequence, so the sequence's link ties it too.
  const Record& r = At(index);
  if (OwnersAlive(r, index) && (!(r.flags & kNested) || OwnersAlive(At(ExtraAt(index).parent), ExtraAt(index).parent)))
    [[likely]]
    return true;
  return ReportGone();
}

// Never touched once gone; outside safe mode the drop is reported.
bool TweenSystem::ReportGone() {
  if (!m_safeMode) Log::Error("tween dropped: its target is gone");
  return false;
}

// Reads the start value from the target (a To tween asks its getter). False when the tween
// ended meanwhile: a failing getter ends it, without callback.
bool TweenSystem::ReadStart(uint32_t index) {
  Record& r = At(index);
  r.flags |= kStarted;
  switch (r.kind) {
    case kMove: r.from = static_cast<Transform*>(r.object)->Position(); break;
    case kLocalMoveY: r.from.x = static_cast<Transform*>(r.object)->LocalPosition().y; break;
    case kLocalRotate: {
      Vector3 s = static_cast<Transform*>(r.object)->LocalEulerAngles();
      r.from = s;
      r.to = {Math::DeltaAngle(s.x, r.to.x), Math::DeltaAngle(s.y, r.to.y), Math::DeltaAngle(s.z, r.to.z)};
      PrepareRotation(index);
      break;
    }
    case kShake: r.from = static_cast<Transform*>(r.object)->LocalPosition(); break;
    case kSlider: r.from.x = static_cast<Slider*>(r.object)->Value(); break;
    case kTo: {
      const uint32_t serial = r.serial;
      Extra& x = ExtraAt(index);
      float v = 0;
      bool ok;
      {
        UserCode user(*this);
        const Component* blame = (r.flags & kLinked) ? x.linkComponent : nullptr;
        ok = Scene::Guard("tween getter", blame, [&] { v = x.get(); });
      }
      if (r.serial != serial || (r.flags & kDone)) return false;
      if (!ok) {
        if (r.flags & kNested) r.flags |= kDone;
        else Release(index);
        return false;
      }
      r.from.x = v;
      break;
    }
    default: break;
  }
  return true;
}

// Positions the tween at `time` on its own clock (0 .. total) and writes the value.
// False when it ended meanwhile (a failing getter or setter, or a kill from user code).
[[gnu::always_inline]] inline bool TweenSystem::Goto(Record& r, uint32_t index, float time) {
  if (!(r.flags & kStarted) && !ReadStart(index)) [[unlikely]]
    return false;
  return Apply(r, index, detail::EvaluateEase(r.ease, r.Progress(time)));
}

// The one place a tween's eased progress becomes the value written to its target. False
// when the write ended the tween (user code it ran killed it).
[[gnu::always_inline]] inline bool TweenSystem::Apply(Record& r, uint32_t index, float e) {
  const bool snap = r.flags & kSnap;
  switch (r.kind) {
    case kMove: {
      Vector3 v = Mix(r.from, r.to, e);
      static_cast<Transform*>(r.object)->SetPosition(snap ? Round(v) : v);
      return true;
    }
    case kLocalMoveY: {
      auto* t = static_cast<Transform*>(r.object);
      Vector3 v = t->LocalPosition();
      v.y = Mix(r.from.x, r.to.x, e);
      if (snap) v.y = std::round(v.y);
      t->SetLocalPosition(v);
      return true;
    }
    case kLocalRotate: {
      auto* t = static_cast<Transform*>(r.object);
      const Extra& x = ExtraAt(index);
      // Between the ends a turn about one axis is a mix of two fixed rotations; the ends,
      // and turns of more than one angle, are built from the angles.
      if (x.oneAxis && e > 0 && e < 1 && std::fabs(x.span * e) <= 2.3f) [[likely]] {
        float sin, cos;
        SinCosSmall(x.span * e, sin, cos);
        t->SetLocalRotationUnit(Normalize(x.start * cos + x.quarter * sin));
      } else {
        t->SetLocalEulerAngles(r.from + r.to * e);
      }
      return true;
    }
    case kTurn: {
      auto* t = static_cast<Transform*>(r.object);
      const Turn turn = r.GetTurn();
      if (e > 0 && e < 1 && std::fabs(turn.span * e) <= 2.3f) [[likely]] {
        float sin, cos;
        SinCosSmall(turn.span * e, sin, cos);
        t->SetLocalRotationUnit(turn.At(cos, sin));
      } else {
        const Extra& x = ExtraAt(index);
        t->SetLocalEulerAngles(x.angles + x.turn * e);
      }
      return true;
    }
    case kSlider: {
      const uint32_t serial = r.serial;
      float v = Mix(r.from.x, r.to.x, e);
      static_cast<Slider*>(r.object)->SetValue(snap ? std::round(v) : v);
      return r.serial == serial;  // its value-changed event may have ended it
    }
    case kShake: ApplyShake(r, index, e); return true;
    case kTo: return ApplyTo(index, e);
    default: return true;
  }
}

// A turn of one angle, R = Ry·Rx·Rz with the others fixed, is a rotation about one axis
// between two fixed ones: A · (cos h, sin h · axis) · B for the half angle h. At h0 + φ that is
// cos φ · A·(cos h0, sin h0 · axis)·B + sin φ · A·(-sin h0, cos h0 · axis)·B.
void TweenSystem::PrepareRotation(uint32_t index) {
  const Record& r = At(index);
  Extra& x = ExtraAt(index);
  int axis = -1;
  for (int a = 0; a < 3; ++a)
    if (r.to[a] != 0) axis = axis < 0 ? a : 3;
  x.oneAxis = axis >= 0 && axis < 3 && std::isfinite(r.to[axis]) && std::isfinite(r.from[axis]);
  if (!x.oneAxis) return;
  const Quaternion at = Math::Euler(r.from);
  Vector3 shifted = r.from;
  shifted[axis] += 180;
  x.start = at;
  x.quarter = Math::Euler(shifted);
  x.span = r.to[axis] * (std::numbers::pi_v<float> / 360);
  CompactTurn(index);
}

// Makes a one-axis turn a kTurn when both its rotations have one turning component (the same
// one) besides w and exact zeros elsewhere.
void TweenSystem::CompactTurn(uint32_t index) {
  Record& r = At(index);
  Extra& x = ExtraAt(index);
  const float startV[3] = {x.start.x, x.start.y, x.start.z};
  const float quarterV[3] = {x.quarter.x, x.quarter.y, x.quarter.z};
  int component = -1;
  for (int c = 0; c < 3; ++c) {
    if (startV[c] == 0 && quarterV[c] == 0) continue;
    if (component >= 0) return;
    component = c;
  }
  if (component < 0) return;
  Turn turn{};
  turn.startW = x.start.w;
  turn.startC = startV[component];
  turn.quarterW = x.quarter.w;
  turn.quarterC = quarterV[component];
  turn.span = x.span;
  turn.component = static_cast<uint8_t>(component);
  for (int c = 0; c < 3; ++c) {
    if (c == component) continue;
    if (std::signbit(startV[c])) turn.negativeZeros |= static_cast<uint8_t>(1u << c);
    if (std::signbit(quarterV[c])) turn.negativeZeros |= static_cast<uint8_t>(8u << c);
  }
  x.angles = r.from;
  x.turn = r.to;
  r.SetTurn(turn);
  r.kind = kTurn;
}

// A shake's legs run between turning points; the last one ends on the start position. The
// points are made once, in order, as the shake first reaches them, and read from then on: a
// loop played again or backwards finds them made.
[[gnu::always_inline]] inline void TweenSystem::ApplyShake(Record& r, uint32_t index, float e) {
  const bool snap = r.flags & kSnap;
  const int legs = r.shake.changes + 1;
  const float progress = Math::Clamp01(e) * static_cast<float>(legs);
  const int leg = std::min(static_cast<int>(progress), legs - 1);
  if (!(r.flags & kMadeAll)) [[unlikely]]
    ExtendShake(r, index, static_cast<uint32_t>(leg) + 2);
  const Vector3* p = r.shake.points + leg;
  Vector3 offset = e >= 1 ? Vector3(0.0f) : Mix(p[0], p[1], progress - static_cast<float>(leg));
  Vector3 v = r.from + offset;
  static_cast<Transform*>(r.object)->SetLocalPosition(snap ? Round(v) : v);
}

// Makes a shake's turning points up to `count` (the start counts as the first), and marks
// the record once all of them are there: the start, the turning points and the end.
void TweenSystem::ExtendShake(Record& r, uint32_t index, uint32_t count) {
  Extra& x = ExtraAt(index);
  if (x.made >= count) return;
  std::vector<Vector3>& points = m_shakePaths[x.path];
  const int changes = r.shake.changes;
  if (points.empty()) {
    x.rng = x.seed;
    x.axis = RandomDirection(x.rng);
    points.push_back(Vector3(0.0f));
    points.push_back(x.axis * x.strength);
  }
  const float turn = std::clamp(x.randomness, 0.0f, 180.0f);
  while (points.size() < count) {
    const int k = static_cast<int>(points.size());  // the turning point to make
    if (k > changes) {
      points.push_back(Vector3(0.0f));
      continue;
    }
    // Turn the swing's direction by up to `randomness` about an axis across it.
    Vector3 across = glm::cross(x.axis, RandomDirection(x.rng));
    if (glm::dot(across, across) < 1e-8f) across = glm::cross(x.axis, Vector3(x.axis.y, x.axis.z, -x.axis.x));
    x.axis = glm::normalize(Math::AngleAxis(turn * Unit(x.rng), across) * x.axis);
    const float fade = static_cast<float>(changes - k + 1) / static_cast<float>(changes);
    points.push_back(x.axis * (x.strength * fade * ((k % 2) ? 1.0f : -1.0f)));
  }
  r.shake.points = points.data();
  x.made = static_cast<uint32_t>(points.size());
  if (x.made >= static_cast<uint32_t>(changes) + 2) r.flags |= kMadeAll;
}

// A To tween's setter; a failing one ends the tween, without callback.
[[gnu::noinline]] bool TweenSystem::ApplyTo(uint32_t index, float e) {
  Record& r = At(index);
  const uint32_t serial = r.serial;
  float v = Mix(r.from.x, r.to.x, e);
  Extra& x = ExtraAt(index);
  const Component* blame = (r.flags & kLinked) ? x.linkComponent : nullptr;
  bool ok;
  {
    UserCode user(*this);
    ok = Scene::Guard("tween setter", blame, [&] { x.set(v); });
  }
  if (r.serial != serial || (r.flags & kDone)) return false;
  if (!ok) {
    if (r.flags & kNested) r.flags |= kDone;
    else Release(index);
    return false;
  }
  return true;
}

bool TweenSystem::AdvanceSequence(uint32_t index, float dt) {
  Record& s = At(index);
  const uint32_t serial = s.serial;
  s.elapsed += dt;
  const float total = SequenceEnd(index);
  const float now = std::min(s.elapsed, total);
  for (uint32_t c = ExtraAt(index).firstChild; c != kNone; c = ExtraAt(c).next) {
    Record& r = At(c);
    if (r.flags & (kDone | kPaused)) continue;
    const float local = now - ExtraAt(c).insertAt;
    if (local < 0) continue;
    // The child's objects and the sequence's link (user code may have removed either).
    if (!OwnersAlive(r, c) || !OwnersAlive(s, index)) [[unlikely]] {
      ReportGone();
      r.flags |= kDone;
      continue;
    }
    const float end = r.loops < 0 ? kForever : r.duration * static_cast<float>(r.loops);  // never a sequence
    const bool ended = local >= end;
    const bool ok = Goto(r, c, ended ? end : local);
    if (s.serial != serial) return false;
    if (!ok || (r.flags & kDone)) continue;
    if (ended) {
      r.flags |= kDone;
      RunCallback(c, std::move(ExtraAt(c).onComplete));
      if (s.serial != serial) return false;
    }
  }
  if (s.elapsed >= total) {
    Finish(index);
    return false;
  }
  return true;
}

// Moves a tween's clock on by dt and writes its value. False once it has ended.
[[gnu::always_inline]] inline bool TweenSystem::Run(Record& r, uint32_t index, float dt) {
  bool ended = false;
  const float time = r.Tick(dt, ended);
  if (!Goto(r, index, time)) return false;
  if (ended) {
    Finish(index);
    return false;
  }
  return true;
}

// One tween's share of the step. False once it has ended. A started tween of a transform or
// slider whose target is there needs no checks, so it runs at once (the
// compiler keeps that case apart, knowing its kind and that it has started); everything else
// takes the checks first: the first advance, a gone target, sequences.
[[gnu::always_inline]] inline bool TweenSystem::Advance(uint32_t index, float dt) {
  Record& r = At(index);
  if (r.kind < kTo && (r.flags & (kStarted | kLinked)) == kStarted &&
      (r.owner.generation == 0 || detail::ObjectSlots::Alive(r.owner))) [[likely]]
    return Run(r, index, dt);
  return AdvanceChecked(index, dt);
}

bool TweenSystem::AdvanceChecked(uint32_t index, float dt) {
  if (!TargetAlive(index)) {
    Release(index);  // dropped quietly: no callback
    return false;
  }
  Record& r = At(index);
  if (r.kind == kSequence) return AdvanceSequence(index, dt);
  return Run(r, index, dt);
}

// The writes of turns between their ends, gathered so that their arithmetic (a sine, a
// cosine, a square root and a division, one long chain each) runs for several turns side by
// side instead of one after the other. Written out, in order, before anything else in the
// step runs: no other tween, callback or read comes between a turn and its write.
class TweenSystem::TurnWrites {
 public:
  static constexpr int kSize = 16;
  [[gnu::always_inline]] bool Add(Transform* target, const Turn& turn, float angle) {
    m_items[m_count] = {target, turn, angle};
    return ++m_count == kSize;
  }
  [[gnu::always_inline]] void Flush() {
    if (m_count == 0) return;
    Quaternion q[kSize];
    for (int i = 0; i < m_count; ++i) {
      float sin, cos;
      SinCosSmall(m_items[i].angle, sin, cos);
      q[i] = m_items[i].turn.At(cos, sin);
    }
    for (int i = 0; i < m_count; ++i) m_items[i].target->SetLocalRotationUnit(q[i]);
    m_count = 0;
  }

 private:
  struct Item {
    Transform* target;
    Turn turn;
    float angle;  // span · eased progress
  };
  Item m_items[kSize];
  int m_count = 0;
};

// A started turn whose target is there, between its ends: its write joins `writes` (true).
// Anything else is left to Advance (false), with nothing of the tween changed.
[[gnu::always_inline]] inline bool TweenSystem::GatherTurn(Record& r, float dt, TurnWrites& writes) {
  if (r.kind != kTurn || (r.flags & (kStarted | kLinked)) != kStarted ||
      (r.owner.generation != 0 && !detail::ObjectSlots::Alive(r.owner)))
    return false;
  // Run's clock and Goto's progress; the clock goes back when the turn is left to Advance.
  const float before = r.elapsed;
  bool ended = false;
  const float time = r.Tick(dt, ended);
  const float e = detail::EvaluateEase(r.ease, r.Progress(time));
  const Turn turn = r.GetTurn();
  if (ended || !(e > 0 && e < 1 && std::fabs(turn.span * e) <= 2.3f)) [[unlikely]] {
    r.elapsed = before;
    return false;
  }
  if (writes.Add(static_cast<Transform*>(r.object), turn, turn.span * e)) writes.Flush();
  return true;
}

void TweenSystem::Step() {
  UserCode user(*this);
  const float dt = m_runtime.DeltaTime();
  const size_t count = m_active.size();  // tweens made during the step wait for the next
  size_t kept = 0;
  TurnWrites writes;
  for (size_t i = 0; i < count; ++i) {
    const Entry e = m_active[i];
    if (e.serial == 0) continue;
    Record& r = At(e.index);
    if (r.serial != e.serial || (r.flags & kNested)) continue;
    if (!(r.flags & (kDone | kPaused)) && GatherTurn(r, dt, writes)) {
      if (kept != i) m_active[i] = Entry{0, 0};
      m_active[kept++] = e;
      continue;
    }
    writes.Flush();
    if (r.flags & kDone) {
      Release(e.index);
      continue;
    }
    if (!(r.flags & kPaused) && !Advance(e.index, dt)) continue;
    if (r.serial != e.serial || (r.flags & kNested)) continue;
    // Clear the old place, so that a scan from a callback never sees an entry twice.
    if (kept != i) m_active[i] = Entry{0, 0};
    m_active[kept++] = e;
  }
  writes.Flush();
  const size_t size = m_active.size();
  for (size_t i = count; i < size; ++i) m_active[kept++] = m_active[i];
  m_active.resize(kept);
}

// Tweens started and killed between two steps leave entries behind; before the list grows,
// those are dropped (never while the step walks it).
void TweenSystem::CompactActive() {
  size_t kept = 0;
  for (const Entry& e : m_active) {
    if (e.serial == 0) continue;
    const Record& r = At(e.index);
    if (r.serial == e.serial && !(r.flags & kNested)) m_active[kept++] = e;
  }
  m_active.resize(kept);
}

// ---- making and finding ----

// A tween made with duration 0 has its end value at once and completes here.
Tween TweenSystem::Made(Tween t) {
  if (At(t.m_index).duration == 0) FinishAtCreation(t);
  return t;
}

Tween TweenSystem::Aimed(uint8_t kind, void* target, ObjectId owner, Vector3 to, float duration, bool snap) {
  Tween t = Create(kind, target, target, owner, duration);
  Record& r = At(t.m_index);
  r.to = to;
  if (snap) r.flags |= kSnap;
  return Made(t);
}

void TweenSystem::AddToSequence(const Sequence& seq, float at, Tween tween, bool append) {
  Record* s = Find(seq);
  Record* c = Find(tween);
  if (!s || !c || s == c || s->kind != kSequence || (s->flags & kDone)) return;
  if (c->flags & kDone) return;  // already complete (duration 0): nothing left to play
  if (c->kind == kSequence) {
    Log::Error("a sequence cannot be placed in a sequence; it plays on its own");
    return;
  }
  if (c->flags & kNested) {
    Log::Error("a tween already belongs to a sequence; it stays there");
    return;
  }
  if (c->flags & kStarted) {
    Log::Error("a tween that has begun cannot join a sequence; it plays on its own");
    return;
  }
  Extra& sx = ExtraAt(seq.m_index);
  Extra& cx = ExtraAt(tween.m_index);
  cx.insertAt = append ? SequenceEnd(seq.m_index) : std::max(0.0f, at);
  cx.parent = seq.m_index;
  c->flags |= kNested;
  if (sx.lastChild == kNone)
    sx.firstChild = tween.m_index;
  else
    ExtraAt(sx.lastChild).next = tween.m_index;
  sx.lastChild = tween.m_index;
  s->end = kUnknownEnd;
}

// Calls fn on every top-level tween keyed `target` with none of the `skip` flags, in creation
// order (tweens made meanwhile wait). Returns how many fn counted.
template <class Fn>
int TweenSystem::ForTarget(const void* target, uint8_t skip, Fn&& fn) {
  if (!target) return 0;
  int n = 0;
  const size_t count = m_active.size();
  for (size_t i = 0; i < count; ++i) {
    const Entry e = m_active[i];
    if (e.serial == 0) continue;
    Record& r = At(e.index);
    if (r.serial != e.serial || (r.flags & skip) || ExtraAt(e.index).key != target) continue;
    if (fn(e.index, r)) ++n;
  }
  return n;
}

TweenSystem& Tweens::System() { return Runtime::Current().GetTweens(); }

void Tweens::Init(bool recycle, bool safeMode) {
  TweenSystem& sys = System();
  sys.m_recycle = recycle;
  sys.m_safeMode = safeMode;
  sys.LoadSettings();
}

Tween Tweens::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  TweenSystem& sys = System();
  Tween t = sys.Create(kTo, nullptr, nullptr, {}, duration);
  TweenSystem::Extra& x = sys.ExtraAt(t.m_index);
  x.get = get ? std::move(get) : [] { return 0.0f; };
  x.set = set ? std::move(set) : [](float) {};
  sys.At(t.m_index).to.x = end;
  return sys.Made(t);
}

Tween Tweens::Move(Transform& target, Vector3 end, float duration, bool snap) {
  return System().Aimed(kMove, &target, target.GetGameObject().Id(), end, duration, snap);
}

Tween Tweens::LocalMoveY(Transform& target, float end, float duration, bool snap) {
  return System().Aimed(kLocalMoveY, &target, target.GetGameObject().Id(), {end, 0, 0}, duration, snap);
}

Tween Tweens::LocalRotate(Transform& target, Vector3 end, float duration, RotateMode mode) {
  (void)mode;  // the one mode: each angle the shortest way
  return System().Aimed(kLocalRotate, &target, target.GetGameObject().Id(), end, duration, false);
}

Tween Tweens::ShakePosition(Transform& target, float duration, float strength, int vibrato, float randomness,
                            bool snap) {
  TweenSystem& sys = System();
  Tween t = sys.Create(kShake, &target, &target, target.GetGameObject().Id(), duration);
  TweenSystem::Record& r = sys.At(t.m_index);
  if (snap) r.flags |= kSnap;
  TweenSystem::Extra& x = sys.ExtraAt(t.m_index);
  x.strength = strength;
  x.randomness = randomness;
  const int changes = std::max(2, static_cast<int>(std::lround(static_cast<double>(vibrato) * r.duration)));
  r.shake = {nullptr, changes};
  x.seed = sys.m_runtime.GetRng()();
  x.path = sys.TakeShakePath(changes);
  x.made = 0;
  return sys.Made(t);
}

Tween Tweens::SliderValue(Slider& target, float end, float duration, bool snap) {
  return System().Aimed(kSlider, &target, target.GetGameObject().Id(), {end, 0, 0}, duration, snap);
}

rt::Sequence Tweens::Sequence() { return rt::Sequence(System().Create(kSequence, nullptr, nullptr, {}, 0)); }

int Tweens::KillTarget(const void* target, bool complete) {
  TweenSystem& sys = System();
  TweenSystem::UserCode user(sys);
  return sys.ForTarget(target, kNested | kDone | kEnding, [&](uint32_t index, TweenSystem::Record&) {
    if (complete)
      sys.CompleteNow(index);
    else
      sys.Release(index);
    return true;
  });
}

int Tweens::PauseTarget(const void* target) {
  return System().ForTarget(target, kNested | kDone, [](uint32_t, TweenSystem::Record& r) {
    r.flags |= kPaused;
    return true;
  });
}

int Tweens::PlayTarget(const void* target) {
  return System().ForTarget(target, kNested | kDone, [](uint32_t, TweenSystem::Record& r) {
    if (!(r.flags & kPaused)) return false;
    r.flags &= static_cast<uint8_t>(~kPaused);
    return true;
  });
}

void TweenSystem::SetLinkOf(uint32_t index, ObjectId link, const Component* component) {
  Record& r = At(index);
  Extra& x = ExtraAt(index);
  x.link = link;
  x.linkComponent = component;
  if (link.generation != 0)
    r.flags |= kLinked;
  else
    r.flags &= static_cast<uint8_t>(~kLinked);
}

// ---- handles ----

bool Tween::IsActive() const {
  auto [sys, r] = TweenSystem::Lookup(*this);
  return r && !(r->flags & kDone);
}

bool Tween::IsPlaying() const {
  auto [sys, r] = TweenSystem::Lookup(*this);
  return r && !(r->flags & (kDone | kPaused));
}

Tween Tween::SetEase(Ease ease) const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r && r->kind != kSequence && !(r->flags & kDone)) r->ease = ease;
  return *this;
}

Tween Tween::SetLoops(int loops, LoopType type) const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r && r->kind != kSequence && !(r->flags & kDone)) {
    r->loops = loops == -1 ? -1 : std::max(1, loops);
    r->loopType = type;
    sys->ForgetEnd(m_index);
  }
  return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
  auto [sys, r] = TweenSystem::Lookup(*this);
  if (!r) return *this;
  if (r->flags & kDone) {
    // Completed where it was made (duration 0): the callback is due now. A nested tween
    // that has ended has had its moment.
    if (!(r->flags & kNested)) {
      sys->Release(m_index);
      TweenSystem::UserCode user(*sys);
      Scene::Guard("tween callback", nullptr, fn);
    }
    return *this;
  }
  sys->ExtraAt(m_index).onComplete = std::move(fn);
  return *this;
}

Tween Tween::SetTarget(const void* target) const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r) sys->ExtraAt(m_index).key = target;
  return *this;
}

Tween Tween::SetLink(const GameObject& owner) const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r) {
    sys->SetLinkOf(m_index, owner.Id(), nullptr);
  }
  return *this;
}

Tween Tween::SetLink(const Component& owner) const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r) {
    sys->SetLinkOf(m_index, owner.GetGameObject().Id(), &owner);
  }
  return *this;
}

Tween Tween::Pause() const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r) r->flags |= kPaused;
  return *this;
}

Tween Tween::Play() const {
  if (auto [sys, r] = TweenSystem::Lookup(*this); r) r->flags &= static_cast<uint8_t>(~kPaused);
  return *this;
}

void Tween::Kill(bool complete) const {
  auto [sys, r] = TweenSystem::Lookup(*this);
  if (!r || (r->flags & kEnding)) return;
  if (r->flags & kNested)
    sys->EndNested(m_index, complete);
  else if (complete)
    sys->CompleteNow(m_index);
  else
    sys->Release(m_index);
}

Sequence Sequence::Append(Tween tween) const {
  if (TweenSystem* sys = TweenSystem::Lookup(*this).sys) sys->AddToSequence(*this, 0, tween, true);
  return *this;
}

Sequence Sequence::Insert(float at, Tween tween) const {
  if (TweenSystem* sys = TweenSystem::Lookup(*this).sys) sys->AddToSequence(*this, at, tween, false);
  return *this;
}

Sequence Sequence::Play() const {
  Tween::Play();
  return *this;
}

}  // namespace rt
