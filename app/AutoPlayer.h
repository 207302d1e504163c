#pragma once
// The built-in player of --autoplay: each frame it looks a short way ahead of the character
// and holds or releases the pointer so that the feet miss the death volumes, and takes the
// speed-ups it can reach without risk.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rt/GameObject.h"
#include "rt/Input.h"

namespace app {

class AutoPlayer : public rt::InputSource {
 public:
  /// Feet open (pointer held) or closed (released); Keep leaves them as they are.
  enum class Want { Keep, Open, Closed };

  /// A volume as the character sees it: `ahead` along its heading and `lateral` to its
  /// right, both to the volume's centre; `halfDepth` along the road.
  struct Seen {
    float ahead = 0;
    float lateral = 0;
    float halfDepth = 0.3f;
    bool death = true;
    /// Middle of the road (closed feet touch it) rather than a sides pair (open feet do).
    bool middle = true;
  };

  /// How far ahead the player reacts at this forward speed (units per second).
  static float ReachAt(float speed);
  /// The foot state wanted for these volumes: the nearest death volume not yet passed and
  /// within `reach` decides; without one, a speed-up within reach is taken unless a death
  /// volume soon after it wants the other state.
  static Want Decide(const std::vector<Seen>& volumes, float reach);
  /// Whether a volume at this distance across its road piece is a middle one.
  static bool IsMiddle(float acrossPiece);
  /// The victory meter's multiplier under the arrow, read from its local z angle in degrees
  /// (0 straight up, [0, 360) or signed): x5 in the middle sector, x1 only at the ends.
  static int MeterReading(float arrowZ);

  /// A volume of the road as the last scan found it.
  struct Volume {
    rt::Ref<rt::GameObject> object;
    rt::Vector3 centre{0, 0, 0};  ///< world centre of its box
    float halfDepth = 0.3f;
    bool death = true;
    bool middle = true;
  };

  /// Collects the road's death and speed-up volumes and starts the stage's count of
  /// presses; once per stage, after it is built.
  void ScanRoad();
  /// Collects them again after a revive has rebuilt the road; the count goes on.
  void RescanRoad();
  const std::vector<Volume>& Volumes() const { return m_volumes; }
  /// The volumes near enough to matter, as seen from `from` at this reach; only the cells
  /// of the road around it are looked at, so the cost does not grow with the road.
  const std::vector<Seen>& View(const rt::Transform& from, float reach);
  /// Presses (holds begun) since the last scan.
  int Presses() const { return m_presses; }

  /// Queues this frame's press or release, if the wanted foot state differs.
  void Poll(rt::InputState& input, uint64_t frame) override;

 private:
  // A point where no widget takes the pointer, found at the first press of a stage.
  rt::Vector2 PressPoint();

  std::vector<Volume> m_volumes;
  // Indexes into m_volumes by square cell of the ground (x, z), filled by the scan.
  std::unordered_map<int64_t, std::vector<uint32_t>> m_cells;
  float m_maxHalfDepth = 0;
  std::vector<Seen> m_seen;  // this frame's view, reused
  std::optional<rt::Vector2> m_pressPoint;
  int m_presses = 0;
};

}  // namespace app
