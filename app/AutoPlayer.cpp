#include "AutoPlayer.h"

#include <cmath>

#include "core/GameData.h"
#include "player/PlayerControl.h"
#include "rt/Collider.h"
#include "rt/Runtime.h"
#include "rt/Ui.h"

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

constexpr const char* kDeathTag = "Trigger_Dead";
constexpr const char* kSpeedupTag = "Trigger_Speedup";
constexpr const char* kRoadRootTag = "RoadRoot";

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
  m_volumes.clear();
  m_presses = 0;
  m_pressPoint.reset();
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
      m_volumes.push_back(v);
    }
  }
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

  rt::Transform& root = player->GetTransform();
  m_seen.clear();
  for (const Volume& v : m_volumes) {
    if (!v.object) continue;
    rt::Vector3 local = root.InverseTransformPoint(v.centre);
    m_seen.push_back({local.z, local.x, v.halfDepth, v.death, v.middle});
  }
  float speed = player->GetRunSpeed() * (1 + (player->IsSpeedUp() ? player->m_speedUp : 0));
  Want want = Decide(m_seen, ReachAt(speed));

  if (want == Want::Open && !player->IsFootOpen()) {
    input.QueueDown(PressPoint());
    ++m_presses;
  } else if (want == Want::Closed && player->IsFootOpen()) {
    input.QueueUp(PressPoint());
  }
}

}  // namespace app
