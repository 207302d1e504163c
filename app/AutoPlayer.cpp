#include "AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "player/PlayerControl.h"
#include "rt/Collider.h"
#include "rt/Runtime.h"
#include "rt/Ui.h"
#include "screens/NextUI.h"

namespace app {
namespace {

// A player needs about 0.3 s to switch the feet (docs/content.md); the margin covers the
// volume's own depth, the frame the press waits for and the cross-fade of the feet.
constexpr float kReactionSeconds = 0.3f;
constexpr float kReachMargin = 1.5f;
// Middle volumes span |x| <= 0.8 of their piece, sides pairs 1.1 <= |x| <= 2.
constexpr float kMiddleLimit = 0.95f;
// Volumes further across than this from the character are not on its path (a road
// piece is 4 wide).
constexpr float kLateralReach = 3.0f;
// A foot box is 0.3 deep; the volume is behind it once its far edge is past the foot's
// rear edge with a little to spare.
constexpr float kFootHalfDepth = 0.15f;
constexpr float kPassMargin = 0.2f;
// After a speed-up the speed doubles, and so does the distance needed to switch.
constexpr float kBoostReachFactor = 2.0f;

// Side of the ground cells the scan files the volumes under; a frame looks at the few
// cells within its reach only.
constexpr float kCellSize = 8.0f;

constexpr const char* kDeathTag = "Trigger_Dead";
constexpr const char* kSpeedupTag = "Trigger_Speedup";
constexpr const char* kRoadRootTag = "RoadRoot";

int64_t CellIndex(float coordinate) { return static_cast<int64_t>(std::floor(coordinate / kCellSize)); }
int64_t CellKey(int64_t cx, int64_t cz) {
  return static_cast<int64_t>((static_cast<uint64_t>(cx) << 32) ^ (static_cast<uint64_t>(cz) & 0xffffffffu));
}

bool Passed(const AutoPlayer::Seen& v) { return v.ahead + v.halfDepth + kFootHalfDepth + kPassMargin < 0; }
bool OnPath(const AutoPlayer::Seen& v) { return std::fabs(v.lateral) <= kLateralReach && !Passed(v); }
// What the feet must do to miss a death volume, or to touch a speed-up.
AutoPlayer::Want WantFor(const AutoPlayer::Seen& v) {
  bool open = v.death ? v.middle : !v.middle;
  return open ? AutoPlayer::Want::Open : AutoPlayer::Want::Closed;
}

// The nearest volume of that kind on the path whose near edge is within `reach`.
const AutoPlayer::Seen* Nearest(const std::vector<AutoPlayer::Seen>& volumes, bool death, float reach) {
  const AutoPlayer::Seen* best = nullptr;
  for (const AutoPlayer::Seen& v : volumes) {
    if (v.death != death || !OnPath(v) || v.ahead - v.halfDepth > reach) continue;
    if (!best || v.ahead < best->ahead) best = &v;
  }
  return best;
}

// The road piece a volume belongs to: its ancestor right below the road root.
rt::Transform* PieceOf(rt::Transform& t) {
  rt::Transform* piece = &t;
  while (piece->Parent() && piece->Parent()->GetGameObject().Tag() != kRoadRootTag) piece = piece->Parent();
  return piece;
}

}  // namespace

float AutoPlayer::ReachAt(float speed) { return speed * kReactionSeconds + kReachMargin; }

bool AutoPlayer::IsMiddle(float acrossPiece) { return std::fabs(acrossPiece) < kMiddleLimit; }

int AutoPlayer::MeterReading(float arrowZ) {
  // Read by the screen's own sectors: what the player sees is what the tap pays.
  return game::NextUI::RateOfAngle(arrowZ);
}

AutoPlayer::Want AutoPlayer::Decide(const std::vector<Seen>& volumes, float reach) {
  if (const Seen* danger = Nearest(volumes, /*death=*/true, reach)) return WantFor(*danger);
  const Seen* boost = Nearest(volumes, /*death=*/false, reach);
  if (!boost) return Want::Keep;
  Want want = WantFor(*boost);
  // Taken only if the feet can still switch for what follows it at the doubled speed.
  float clearUntil = boost->ahead + boost->halfDepth + kBoostReachFactor * reach;
  for (const Seen& v : volumes)
    if (v.death && OnPath(v) && v.ahead - v.halfDepth <= clearUntil && WantFor(v) != want) return Want::Keep;
  return want;
}

void AutoPlayer::ScanRoad() {
  m_presses = 0;
  m_pressPoint.reset();
  RescanRoad();
}

void AutoPlayer::RescanRoad() {
  m_volumes.clear();
  m_cells.clear();
  m_maxHalfDepth = 0;
  for (const char* tag : {kDeathTag, kSpeedupTag}) {
    for (const rt::Ref<rt::GameObject>& obj : rt::GameObject::FindGameObjectsWithTag(tag)) {
      rt::Transform& t = obj->GetTransform();
      Volume v;
      v.object = obj;
      v.death = tag == kDeathTag;
      v.centre = t.Position();
      if (auto box = obj->GetComponent<rt::BoxCollider>()) {
        v.centre = t.TransformPoint(box->Center());
        v.halfDepth = box->Size().z * 0.5f;
      }
      v.middle = IsMiddle(PieceOf(t)->InverseTransformPoint(v.centre).x);
      m_maxHalfDepth = std::max(m_maxHalfDepth, std::fabs(v.halfDepth));
      m_cells[CellKey(CellIndex(v.centre.x), CellIndex(v.centre.z))].push_back(static_cast<uint32_t>(m_volumes.size()));
      m_volumes.push_back(v);
    }
  }
}

const std::vector<AutoPlayer::Seen>& AutoPlayer::View(const rt::Transform& from, float reach) {
  m_seen.clear();
  // Decide looks at most at a speed-up within reach and the death volumes up to twice the
  // reach after it, all within kLateralReach across; a cell more is slack for heights.
  const float radius = (1 + kBoostReachFactor) * reach + 3 * m_maxHalfDepth + kLateralReach + kCellSize;
  const rt::Vector3 at = from.Position();
  if (!std::isfinite(at.x) || !std::isfinite(at.z) || !std::isfinite(radius)) return m_seen;
  const int64_t x0 = CellIndex(at.x - radius), x1 = CellIndex(at.x + radius);
  const int64_t z0 = CellIndex(at.z - radius), z1 = CellIndex(at.z + radius);
  for (int64_t cx = x0; cx <= x1; ++cx) {
    for (int64_t cz = z0; cz <= z1; ++cz) {
      auto cell = m_cells.find(CellKey(cx, cz));
      if (cell == m_cells.end()) continue;
      for (uint32_t i : cell->second) {
        const Volume& v = m_volumes[i];
        if (!v.object) continue;
        rt::Vector3 local = from.InverseTransformPoint(v.centre);
        m_seen.push_back({local.z, local.x, v.halfDepth, v.death, v.middle});
      }
    }
  }
  return m_seen;
}

rt::Vector2 AutoPlayer::PressPoint() {
  if (m_pressPoint) return *m_pressPoint;
  // Low on the screen first: the HUD keeps to the top edge.
  static constexpr rt::Vector2 kCandidates[] = {{540, 500}, {540, 960}, {200, 700}, {880, 700}, {540, 1300}};
  m_pressPoint = kCandidates[0];
  rt::UiSystem& ui = rt::Runtime::Current().GetUi();
  for (rt::Vector2 p : kCandidates) {
    if (!ui.Raycast(p)) {
      m_pressPoint = p;
      break;
    }
  }
  return *m_pressPoint;
}

void AutoPlayer::Poll(rt::InputState& input, uint64_t frame) {
  (void)frame;
  rt::Ref<game::PlayerControl> player = game::PlayerControl::Instance();
  if (!player) return;
  if (!player->IsRunning()) {
    // Between runs the pointer is let go, so the next run starts with a fresh press.
    if (input.PointerHeld()) input.QueueUp(PressPoint());
    return;
  }

  float speed = player->GetRunSpeed() * (1 + (player->IsSpeedUp() ? player->m_speedUp : 0));
  const float reach = ReachAt(speed);
  Want want = Decide(View(player->GetTransform(), reach), reach);

  if (want == Want::Open && !player->IsFootOpen()) {
    input.QueueDown(PressPoint());
    ++m_presses;
  } else if (want == Want::Closed && player->IsFootOpen()) {
    input.QueueUp(PressPoint());
  }
}

}  // namespace app
