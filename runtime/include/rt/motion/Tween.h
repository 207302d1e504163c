#pragma once
// Tweens of values, poses and widgets, advanced at the tween step. The game makes and finds
// them only through the static facade `Tweens` and keeps `Tween` handles, which read dead
// once the tween is over. Semantics and examples: docs/tweens.md.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rt/core/FrameSystem.h"
#include "rt/core/Handle.h"
#include "rt/math/Math.h"
#include "rt/motion/Ease.h"

namespace rt {

class Runtime;

class Component;
class GameObject;
class Slider;
class Transform;

/// How a tween with more than one loop plays them.
enum class LoopType : uint8_t {
  Restart,  ///< every loop runs from the start to the end again
  Yoyo,     ///< every second loop runs backwards, from the end to the start
};

/// How a rotation tween turns; Fast moves each Euler angle the shortest way (at most 180°).
enum class RotateMode : uint8_t { Fast };

/// A handle to one tween (or sequence). Small and copyable; it reads dead once the tween is
/// complete, killed or dropped, and every call on a dead handle does nothing.
class Tween {
 public:
  /// A handle to no tween.
  Tween() = default;

  /// True while the tween exists: made, not yet complete, killed or dropped.
  bool IsActive() const;
  /// Same as IsActive().
  explicit operator bool() const { return IsActive(); }
  /// Active and not paused.
  bool IsPlaying() const;

  /// Replaces the easing (the default one from the settings); sequences have none.
  Tween SetEase(Ease ease) const;
  /// Plays `loops` times (-1: without end) the given way. Values below 1 other than -1
  /// mean once. Ignored on sequences.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart) const;
  /// Runs fn once when the tween ends at the tween step or on a completing kill; never on
  /// a plain kill or a drop. Replaces an earlier one. On a tween that already completed
  /// where it was made (duration 0), fn runs at once.
  Tween OnComplete(std::function<void()> fn) const;
  /// The key KillTarget and PauseTarget find this tween by (tweens of a transform or
  /// slider already have it as their key).
  Tween SetTarget(const void* target) const;
  /// Ties the tween to an object: once that object is removed the tween is dropped quietly.
  Tween SetLink(const GameObject& owner) const;
  /// Ties the tween to a component's object; errors in its callbacks name the component.
  Tween SetLink(const Component& owner) const;
  /// Stops advancing it; values stay where they are.
  Tween Pause() const;
  /// Lets a paused tween advance again from where it stopped.
  Tween Play() const;
  /// Ends it now. complete = true: it (and every tween nested in it) jumps to its end
  /// value first and its completion callbacks run. A dead handle does nothing.
  void Kill(bool complete = false) const;

  /// Handles are equal when they name the same tween (or are both empty).
  bool operator==(const Tween&) const = default;

 protected:
  friend class TweenSystem;
  friend class Tweens;
  Tween(uint32_t index, uint32_t serial) : m_index(index), m_serial(serial) {}
  uint32_t m_index = 0;
  uint32_t m_serial = 0;  // 0: no tween
};

/// A tween made of tweens, each placed at a time on the sequence's own clock. Nested tweens
/// belong to the sequence: they advance with it and end with it.
class Sequence : public Tween {
 public:
  /// A handle to no sequence.
  Sequence() = default;

  /// Adds `tween` so that it starts where the sequence ends now.
  Sequence Append(Tween tween) const;
  /// Adds `tween` so that it starts `at` seconds after the sequence starts.
  Sequence Insert(float at, Tween tween) const;
  /// Lets the sequence advance (it plays on its own from the next tween step; this
  /// resumes a paused one).
  Sequence Play() const;

 private:
  friend class TweenSystem;
  friend class Tweens;
  explicit Sequence(Tween t) : Tween(t) {}
};

/// The tween facility: a pool of tween records advanced at the tween step, in creation
/// order. Reached as Runtime::Current().GetTweens() for its state; tweens are made and found
/// only through the Tweens facade.
class TweenSystem : public FrameSystem {
 public:
  explicit TweenSystem(Runtime& runtime);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// The tween step: every playing tween advances by the frame's duration.
  void Step() override;

  /// Whether finished records are reused (handles to them read dead either way).
  bool Recycling() const { return m_recycle; }
  /// Whether a tween whose target is gone is dropped quietly (otherwise with an error line).
  bool SafeMode() const { return m_safeMode; }
  /// The easing of tweens made from now on that set none.
  Ease DefaultEase() const { return m_defaultEase; }
  /// Replaces the default easing (until the settings are read again).
  void SetDefaultEase(Ease ease) { m_defaultEase = ease; }
  /// Reads "defaultEase" from settings/tween; a missing file keeps OutQuad, a bad one is logged.
  void LoadSettings();

  /// Top-level tweens and sequences that are active.
  size_t ActiveCount() const;
  /// Records in the pool, in use or free (for tests and benchmarks).
  size_t PoolSize() const { return m_size; }

 private:
  friend class Tween;
  friend class Sequence;
  friend class Tweens;
  struct Record;
  struct Extra;
  struct Chunk;
  struct Entry {
    uint32_t index;
    uint32_t serial;
  };
  struct Named;
  class UserCode;

  static Named Lookup(const Tween& t);
  Record& At(uint32_t index) const;
  Extra& ExtraAt(uint32_t index) const;
  Record* Find(const Tween& t) const;
  Tween Create(uint8_t kind, const void* key, void* object, ObjectId owner, float duration);
  void AddChunk();
  Tween Made(Tween t);
  /// A tween of `target` towards `to` (what each kind reads of it), snapped or not.
  Tween Aimed(uint8_t kind, void* target, ObjectId owner, Vector3 to, float duration, bool snap);
  void Release(uint32_t index);
  void FlushReleases();
  void CompactActive();
  bool Advance(uint32_t index, float dt);
  class TurnWrites;
  bool GatherTurn(Record& r, float dt, TurnWrites& writes);
  bool AdvanceChecked(uint32_t index, float dt);
  bool Run(Record& r, uint32_t index, float dt);
  bool Goto(Record& r, uint32_t index, float time);
  bool AdvanceSequence(uint32_t index, float dt);
  bool ReadStart(uint32_t index);
  void PrepareRotation(uint32_t index);
  void CompactTurn(uint32_t index);
  bool Apply(Record& r, uint32_t index, float eased);
  void ApplyShake(Record& r, uint32_t index, float eased);
  void ExtendShake(Record& r, uint32_t index, uint32_t count);
  uint32_t TakeShakePath(int changes);
  void FreeShakePath(Extra& x);
  bool ApplyTo(uint32_t index, float eased);
  bool LinkAlive(const Record& r, uint32_t index) const;
  bool OwnersAlive(const Record& r, uint32_t index) const;
  bool TargetAlive(uint32_t index);
  bool ReportGone();
  float TotalDuration(uint32_t index);
  float SequenceEnd(uint32_t index);
  void ForgetEnd(uint32_t index);
  void SetLinkOf(uint32_t index, ObjectId link, const Component* component);
  void Finish(uint32_t index);
  void CompleteNow(uint32_t index);
  void EndNested(uint32_t index, bool complete);
  void RunCallback(uint32_t index, std::function<void()> fn);
  void FinishAtCreation(Tween t);
  void AddToSequence(const Sequence& seq, float at, Tween tween, bool append);
  template <class Fn>
  int ForTarget(const void* target, uint8_t skip, Fn&& fn);

  Runtime& m_runtime;
  bool m_recycle = true;
  bool m_safeMode = true;
  Ease m_defaultEase = Ease::OutQuad;
  std::vector<std::unique_ptr<Chunk>> m_chunks;
  uint32_t m_size = 0;               // records made so far
  std::vector<uint32_t> m_free;      // records ready for reuse
  std::vector<uint32_t> m_releases;  // ended while user code runs; freed when it returns
  std::vector<Entry> m_active;       // top-level tweens in creation order
  std::vector<std::vector<Vector3>> m_shakePaths;  // shakes' turning points, kept for reuse
  std::vector<uint32_t> m_freeShakePaths;
  int m_userDepth = 0;               // user callbacks (or the step) on the stack
};

/// The game's entry to tweening. Every tween advances at the tween step by the frame's
/// duration, from the value its target has at its first advance; it is killed once complete.
class Tweens {
 public:
  /// Sets up the facility: recycling of finished tweens, and safe mode (a tween whose
  /// target is gone is dropped quietly). Reads the settings again.
  static void Init(bool recycle = true, bool safeMode = true);
  /// A float through a getter and a setter, from the getter's value at the first advance.
  static Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
  /// The transform's world position to `end` (fixed now); snap rounds to whole units.
  static Tween Move(Transform& target, Vector3 end, float duration, bool snap = false);
  /// The transform's local y to `end`; the other coordinates are left alone.
  static Tween LocalMoveY(Transform& target, float end, float duration, bool snap = false);
  /// The transform's local Euler angles to `end`, each angle the shortest way.
  static Tween LocalRotate(Transform& target, Vector3 end, float duration, RotateMode mode = RotateMode::Fast);
  /// Shakes the local position around where it is, fading out, and ends there: strength is
  /// the largest offset, vibrato the direction changes per second, randomness the most
  /// (in degrees) the swing's direction turns from one swing to the next.
  static Tween ShakePosition(Transform& target, float duration, float strength, int vibrato = 10,
                             float randomness = 90, bool snap = false);
  /// The slider's value to `end` (0..1); snap rounds to 0 or 1.
  static Tween SliderValue(Slider& target, float end, float duration, bool snap = false);
  /// A new empty sequence.
  static rt::Sequence Sequence();
  /// Kills every top-level tween whose target (or SetTarget key) is `target`; with complete,
  /// they jump to their ends first. Returns how many.
  static int KillTarget(const void* target, bool complete = false);
  /// Pauses every top-level tween of `target`; values stay. Returns how many.
  static int PauseTarget(const void* target);
  /// Resumes every paused top-level tween of `target`. Returns how many.
  static int PlayTarget(const void* target);

 private:
  static TweenSystem& System();
};

}  // namespace rt
