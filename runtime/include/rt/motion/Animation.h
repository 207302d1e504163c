#pragma once
// Keyframed clips sampled onto transforms at the animation step.
//
// A clip (<path>.clip.json, format in docs/animation.md) moves named descendants of the
// object that carries the Animation component. The component plays clips by name, one
// layer at a time: Play switches at once, CrossFade blends over a time.

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rt/core/Component.h"
#include "rt/core/ComponentType.h"
#include "rt/core/FrameSystem.h"
#include "rt/core/Handle.h"
#include "rt/math/Math.h"

namespace rt {

class Runtime;

class Animation;

/// What a clip does once its time passes its length.
enum class WrapMode {
  Loop,  ///< starts again from 0
  Once,  ///< holds its last pose and stops playing
};

/// A refused clip file: names the file and the JSON path of the fault.
class AnimationClipError : public std::runtime_error {
 public:
  AnimationClipError(const std::string& file, const std::string& jsonPath, const std::string& message);
};

/// A named clip: keyframed local position, rotation and scale of descendants.
struct AnimationClip {
  /// A position or scale key.
  struct VectorKey {
    float time = 0;  ///< seconds from the clip's start
    Vector3 value{0, 0, 0};
  };
  /// A rotation key (written as Euler degrees in the file).
  struct RotationKey {
    float time = 0;  ///< seconds from the clip's start
    Quaternion value{1, 0, 0, 0};
  };
  /// The keys of one animated object; a property without keys is left alone.
  struct Track {
    std::string path;  ///< below the animated object ("Body/FootL"), "" for the object itself
    std::vector<VectorKey> position;
    std::vector<RotationKey> rotation;
    std::vector<VectorKey> scale;
  };

  std::string name;                 ///< what Play and CrossFade call it
  float length = 1;                 ///< seconds, > 0
  WrapMode wrap = WrapMode::Loop;   ///< loop or once
  int layer = 0;                    ///< clips of one layer replace each other; higher layers blend over lower
  std::vector<Track> tracks;        ///< one per animated object, paths distinct

  /// Reads a clip file; `defaultName` names it when the file has no "name". Throws
  /// AnimationClipError naming `file` on any fault.
  static std::shared_ptr<const AnimationClip> Parse(std::string_view text, const std::string& file,
                                                    std::string_view defaultName);
};

/// Samples every active, enabled Animation at step 9 and keeps the clips loaded by path.
class AnimationSystem : public FrameSystem {
 public:
  explicit AnimationSystem(Runtime& runtime);
  ~AnimationSystem() override;
  /// Step 9: advances and samples the registered animations by this frame's duration.
  void Step() override;

  /// The clip at <path>.clip.json, loaded once per runtime; none when it is missing or
  /// refused (logged with its path: a refused one once, a missing one at each ask).
  std::shared_ptr<const AnimationClip> LoadClip(std::string_view path);
  /// Reads and parses every clip file below the assets folder on a worker thread, so that
  /// the scene's first LoadClip calls find them done. LoadClip answers and logs as without
  /// it: a clip read ahead is taken only while its file still holds the text that was read.
  void Prefetch();
  /// Number of animations sampled at each step.
  size_t ActiveCount() const { return m_active.size(); }

 private:
  friend class Animation;
  void Add(Animation& a);
  void Remove(Animation& a);

  // A clip file read ahead: its text and what parsing it gave (a clip, or the refusal).
  struct ReadAhead {
    std::string text;
    std::shared_ptr<const AnimationClip> clip;
    std::string refusal;
  };
  using ReadAheads = std::map<std::string, ReadAhead, std::less<>>;
  /// The read-ahead entry for `path`, waiting for the worker first; none when it has none.
  std::optional<ReadAhead> TakeReadAhead(std::string_view path);

  Runtime& m_runtime;
  std::vector<Animation*> m_active;
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> m_clips;
  std::future<ReadAheads> m_pending;  // the worker of Prefetch, until first asked
  ReadAheads m_readAhead;
};

/// Plays named clips on its object and the descendants the clips name.
class Animation : public Component {
  RT_COMPONENT(Animation)

 public:
  static void Describe(TypeBuilder<Animation>& b);

  /// Loads the configured clips (missing or refused ones are left out).
  void Awake() override;
  /// Joins the animation step; plays the default clip when playAutomatically is set.
  void OnEnable() override;
  /// Leaves the animation step; clip times and weights are kept.
  void OnDisable() override;

  /// Starts the clip from its beginning at full weight, no fade, and stops the other
  /// clips of its layer. A clip already playing restarts. False (and logged) for an
  /// unknown name.
  bool Play(std::string_view name);
  /// Fades the clip in over `seconds` and every other playing clip of its layer out,
  /// each from its present weight; faded-out clips stop when their weight reaches 0.
  /// A clip already playing goes on from where it is. `seconds` <= 0 switches at once.
  /// False (and logged) for an unknown name.
  bool CrossFade(std::string_view name, float seconds = 0.3f);
  /// True from Play/CrossFade until the clip is stopped, fades out to weight 0, or (a
  /// once-clip) reaches its end; false for an unknown name.
  bool IsPlaying(std::string_view name) const;
  /// True while any clip plays.
  bool IsPlaying() const;
  /// Stops every clip; the pose stays as it is.
  void Stop();
  /// Stops that clip; the pose stays as it is.
  void Stop(std::string_view name);

  /// True when a clip of that name is loaded.
  bool HasClip(std::string_view name) const;
  /// Present blend weight of the clip in 0..1 (0 for an unknown or stopped one).
  float Weight(std::string_view name) const;
  /// Present time of the clip in seconds (0 for an unknown one).
  float ClipTime(std::string_view name) const;
  /// Adds a clip made in code; a name already present is refused (logged) and false.
  bool AddClip(std::shared_ptr<const AnimationClip> clip);

  /// Clip resource paths, loaded at Awake.
  std::vector<std::string> clips;
  /// Name of the clip played on enable; none when empty.
  std::string defaultClip;
  /// Whether the default clip is played each time the component is enabled.
  bool playAutomatically = true;

 private:
  friend class AnimationSystem;

  // The turn between two neighbouring rotation keys, worked out once per clip: the slerp
  // between them then needs only the sines of its two parts.
  struct Turn {
    bool flip = false;    // the second key is taken negated (the short way round)
    bool linear = false;  // the keys are this close: the slerp blends them linearly
    float angle = 0;      // acos of |cos| between the keys
    float sine = 0;       // sin(angle)
  };
  // Per track: where its turns start in State::turns, and at which key each of its key
  // lists found the last sampled time (the next sample is usually at the same or the next).
  struct TrackCursor {
    uint32_t turns = 0;
    uint32_t position = 0, rotation = 0, scale = 0;
    bool sorted = true;  // key times increase (always in a clip read from a file)
  };
  struct State {
    std::shared_ptr<const AnimationClip> clip;
    std::vector<int> bindings;  // per track: index into m_bindings, -1 when missing
    std::vector<TrackCursor> cursors;  // per track
    std::vector<Turn> turns;           // per pair of neighbouring rotation keys, track by track
    bool bound = false;         // paths resolved (once, at the first sampling)
    bool playing = false;
    bool freshTime = false;     // started since the last step: shows time 0 first
    bool freshFade = false;     // fade set since the last step: shows its start weight first
    bool fading = false;
    float time = 0;
    float weight = 0;
    float fadeFrom = 0, fadeTo = 0, fadeElapsed = 0, fadeLength = 0;
  };
  struct Binding {
    Ref<Transform> transform;
    bool live = false;  // still below the animated object this step
    // Blend of one layer: weighted sums and their weights.
    Vector3 position{0, 0, 0}, scale{0, 0, 0};
    Vector4 rotation{0, 0, 0, 0};
    float positionWeight = 0, rotationWeight = 0, scaleWeight = 0;
    // The pose being built this step (present pose, then each layer over it).
    bool touched = false;
    Vector3 outPosition{0, 0, 0}, outScale{1, 1, 1};
    Quaternion outRotation{1, 0, 0, 0};
  };

  static Turn TurnBetween(const Quaternion& a, const Quaternion& b);
  static Quaternion SampleRotation(const std::vector<AnimationClip::RotationKey>& keys, const Turn* turns, float t,
                                   uint32_t& cursor, bool sorted);
  State* Find(std::string_view name);
  const State* Find(std::string_view name) const;
  State* FindOrLog(std::string_view name, const char* call);
  void Bind(State& s);
  void StopState(State& s);
  /// Advances the clips by dt and writes the blended pose (the animation step).
  void Sample(float dt);
  void Advance(State& s, float dt);

  std::vector<State> m_states;   // sorted by layer, then in the order added
  std::vector<Binding> m_bindings;
  size_t m_slot = SIZE_MAX;      // place in the system's list while enabled
};

/// Adds this facility's component types to the registry.
void RegisterAnimationTypes(TypeRegistry& types);

}  // namespace rt
