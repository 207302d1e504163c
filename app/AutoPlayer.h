#pragma once
// The built-in player of --autoplay: each frame it looks a short way ahead of the character,
// along the road, and holds or releases the pointer so that the feet miss the death volumes;
// it takes the speed-ups it is sure of (the greedy one also those it can survive).

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Input.h"

namespace app {

class AutoPlayer : public rt::InputSource {
 public:
  /// Feet open (pointer held) or closed (released); Keep leaves them as they are.
  enum class Want { Keep, Open, Closed };

  /// What taking a speed-up brings, judged once per stage from the road after it.
  enum class Boost {
    /// Nothing to fear while it lasts: both players take it.
    Take,
    /// Survivable but not plain sailing (a switch of the feet at the doubled speed, a curve
    /// run, a jump that flies further): only the greedy player reaches for it.
    Risky,
    /// It would kill the character or cost gold: both players keep their feet off it.
    Avoid,
  };

  /// A volume as the character sees it: `ahead` along the road to the volume's centre,
  /// `lateral` across its own road piece, `halfDepth` along the road.
  struct Seen {
    float ahead = 0;
    float lateral = 0;
    float halfDepth = 0.3f;
    bool death = true;
    /// Middle of the road (closed feet touch it) rather than a sides pair (open feet do).
    bool middle = true;
    /// Speed-ups only.
    Boost boost = Boost::Take;
  };

  /// How the character moves now, for the volumes it will fly over.
  struct Motion {
    float speed = 7;
    bool airborne = false;
    /// Upwards, units per second.
    float verticalSpeed = 0;
    float gravity = 20;
    /// World height of the character's root.
    float height = 0;
  };

  /// The plain player; the greedy one (--autoplay=greedy) also reaches for the risky speed-ups.
  explicit AutoPlayer(bool greedy = false) : m_greedy(greedy) { m_seen.reserve(64); }
  bool Greedy() const { return m_greedy; }

  /// How far ahead the player reacts at this forward speed (units per second).
  static float ReachAt(float speed);
  /// Road needed between two volumes that want opposite feet, far edge to near edge, to
  /// switch in between at this speed.
  static float SwitchRoomAt(float speed);
  /// The foot state wanted for these volumes: the nearest death volume not yet passed and
  /// within `reach` decides; without one, the nearest speed-up within reach is taken, left
  /// or avoided as its judgement and the player's style say.
  static Want Decide(const std::vector<Seen>& volumes, float reach, bool greedy = false);
  /// Whether a volume at this distance across its road piece is a middle one.
  static bool IsMiddle(float acrossPiece);
  /// The victory meter's multiplier under the arrow, read from its local z angle in degrees
  /// (0 straight up, [0, 360) or signed): x5 in the middle sector, x1 only at the ends.
  static int MeterReading(float arrowZ);

  /// What the road holds for the player, as the last scan found it.
  enum class Kind { Death, Speedup, Pad, Gold };
  struct Volume {
    rt::Ref<rt::GameObject> object;
    Kind kind = Kind::Death;
    rt::Vector3 centre{0, 0, 0};  ///< world centre of its box
    float halfDepth = 0.3f;
    float halfHeight = 0.5f;
    bool death = true;
    bool middle = true;
    /// Distance along the road's centre line from the first piece, in the ground plane.
    float along = 0;
    /// Across its own piece (its frame: slopes and turns included).
    float across = 0;
    /// Pads: launch speed. Speed-ups: the stage's judgement.
    float launch = 0;
    Boost boost = Boost::Take;
  };

  /// Collects the road (its pieces in order and their volumes), judges its speed-ups and
  /// starts the stage's count of presses; once per stage, after it is built.
  void ScanRoad();
  /// Collects it again after a revive has rebuilt the road; the count goes on.
  void RescanRoad();
  /// Death volumes and speed-ups first, ordered along the road; then pads and gold.
  const std::vector<Volume>& Volumes() const { return m_volumes; }
  /// Where along the road this point is (the road's centre line, in the ground plane); the
  /// search goes on from the last answer, so it costs a few steps whatever the road's length.
  float Along(const rt::Vector3& at);
  /// The death volumes and speed-ups near enough to matter, seen from `from` at this reach:
  /// only the stretch of the road around it is looked at. With a motion in the air, the
  /// volumes it will pass over are left out.
  const std::vector<Seen>& View(const rt::Transform& from, float reach, const Motion* motion = nullptr);
  /// Presses (holds begun) since the last scan.
  int Presses() const { return m_presses; }

  /// Queues this frame's press or release, if the wanted foot state differs.
  void Poll(rt::InputState& input, uint64_t frame) override;

 private:
  // One road piece: where it starts, its heading in the ground plane, its share of the
  // centre line.
  struct Station {
    rt::Vector3 origin{0, 0, 0};
    rt::Vector3 forward{0, 0, 1};
    float along = 0;
    float length = 4;
    bool curve = false;
  };

  // A point where no widget takes the pointer, found at the first press of a stage.
  rt::Vector2 PressPoint();
  // Files the road root's pieces as stations, in order; the station of each piece.
  std::unordered_map<const rt::Transform*, int> ScanPieces(rt::Transform& root);
  rt::Vector3 PointAt(float along) const;
  // The first death volume or speed-up at or after `along`; the first pad or gold.
  size_t PathFrom(float along) const;
  size_t RestFrom(float along) const;
  void JudgeBoosts();
  Boost JudgeBoost(const Volume& boost) const;
  // A jump from the pad at these speeds: where it lands (along the road), or nothing when
  // it does not; the gold it meets on the way to `until` goes into `gold`.
  std::optional<float> Fly(const Volume& pad, float speed, float boostedFor, float boostedSpeed,
                           std::vector<const Volume*>* gold) const;

  bool m_greedy = false;
  std::vector<Station> m_stations;
  std::vector<Volume> m_volumes;
  // Death volumes and speed-ups lead m_volumes, in order along the road.
  size_t m_pathCount = 0;
  float m_maxHalfDepth = 0;
  // The station the last search ended at, and the first volume not yet passed; -1 / 0
  // after a scan.
  int m_station = -1;
  size_t m_first = 0;
  std::vector<Seen> m_seen;  // this frame's view, reused
  std::optional<rt::Vector2> m_pressPoint;
  int m_presses = 0;
  // The character's height at the last poll of a live run, for its vertical speed.
  std::optional<float> m_lastHeight;
  float m_lastStep = 0;

  // The character's figures, read at the scan.
  float m_runSpeed = 7;
  float m_boostFactor = 2;
  float m_boostSeconds = 3;
  float m_gravity = 20;
  float m_rideHeight = 0;
  float m_deadLine = -1e9f;
};

}  // namespace app
