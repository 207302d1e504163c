#include "AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/GameLogic.h"
#include "player/PlayerControl.h"
#include "rt/core/Runtime.h"
#include "rt/physics/Collider.h"
#include "rt/physics/Physics.h"
#include "rt/ui/Ui.h"
#include "screens/NextUI.h"

namespace app {
namespace {

// A player needs about 0.3 s to switch the feet (docs/content.md); the margin covers the
// volume's own depth, the frame the press waits for and the cross-fade of the feet.
constexpr float kReactionSeconds = 0.3f;
constexpr float kReachMargin = 1.5f;
// The feet are clear of the zone they leave 8 frames after the press or release, in it 9
// to 10 frames after; a foot box with its swing and a frame's step are the margin.
constexpr float kSwitchSeconds = 0.15f;
constexpr float kSwitchMargin = 0.5f;
// Middle volumes span |x| <= 0.8 of their piece, sides pairs 1.1 <= |x| <= 2.
constexpr float kMiddleLimit = 0.95f;
// Volumes further across their piece than this are not on the character's path (a road
// piece is 4 wide).
constexpr float kLateralReach = 3.0f;
// A foot box is 0.3 deep and swings 0.14 in the run; the volume is behind it once its far
// edge is past the foot's rear edge with a little to spare.
constexpr float kFootHalfDepth = 0.15f;
constexpr float kPassMargin = 0.2f;
// The foot boxes' bottom above the root; in the air, a volume whose top stays this much
// below them as the character passes over it is not met.
constexpr float kFootBottom = 0.05f;
constexpr float kOverMargin = 0.3f;
// The character's own volume, above its root, and its half depth: what meets the gold.
constexpr float kBodyLow = 0.2f;
constexpr float kBodyHigh = 1.7f;
constexpr float kBodyHalfDepth = 0.3f;
// Gold volumes further along or back than this from the character cannot touch it (a gold
// volume is 1 deep).
constexpr float kMaxGoldHalfDepth = 2;
// The ground probe: from 10 above, 100 long; a landing within 0.2 above the ride height,
// a death more than 0.5 below it (docs/player.md).
constexpr float kProbeRise = 10;
constexpr float kProbeLength = 100;
constexpr float kLandAbove = 0.2f;
constexpr float kDeathDepth = 0.5f;
// A speed-up is plainly safe when what wants the other feet after it is at least this many
// reaches (at the doubled speed) away.
constexpr float kSureReaches = 2;
// A centre line this far across from the point looked up has lost it (a revive, a jump).
constexpr float kLostAcross = 8;

constexpr const char* kDeathTag = "Trigger_Dead";
constexpr const char* kSpeedupTag = "Trigger_Speedup";
constexpr const char* kPadTag = "Trigger_Jump";
constexpr const char* kBigPadTag = "Trigger_Jump2";
constexpr const char* kGoldTag = "Trigger_Gold";
constexpr const char* kRoadRootTag = "RoadRoot";
constexpr const char* kBlockPassTag = "Block_Pass";
constexpr std::string_view kTurnPrefix = "Turn";

rt::Vector3 Flat(rt::Vector3 v) { return {v.x, 0, v.z}; }
float Dot(rt::Vector3 a, rt::Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float FlatLength(rt::Vector3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

bool Passed(const AutoPlayer::Seen& v) { return v.ahead + v.halfDepth + kFootHalfDepth + kPassMargin < 0; }
bool OnPath(const AutoPlayer::Seen& v) { return std::fabs(v.lateral) <= kLateralReach && !Passed(v); }
// What the feet must do to miss a death volume, or to touch a speed-up.
AutoPlayer::Want WantFor(bool death, bool middle) {
  bool open = death ? middle : !middle;
  return open ? AutoPlayer::Want::Open : AutoPlayer::Want::Closed;
}
AutoPlayer::Want WantFor(const AutoPlayer::Seen& v) { return WantFor(v.death, v.middle); }
AutoPlayer::Want Other(AutoPlayer::Want w) {
  return w == AutoPlayer::Want::Open ? AutoPlayer::Want::Closed : AutoPlayer::Want::Open;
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
  return piece->Parent() ? piece : nullptr;
}

bool IsPathKind(AutoPlayer::Kind k) { return k == AutoPlayer::Kind::Death || k == AutoPlayer::Kind::Speedup; }

}  // namespace

float AutoPlayer::ReachAt(float speed) { return speed * kReactionSeconds + kReachMargin; }

float AutoPlayer::SwitchRoomAt(float speed) { return speed * kSwitchSeconds + kSwitchMargin; }

bool AutoPlayer::IsMiddle(float acrossPiece) { return std::fabs(acrossPiece) < kMiddleLimit; }

int AutoPlayer::MeterReading(float arrowZ) {
  // Read by the screen's own sectors: what the player sees is what the tap pays.
  return game::NextUI::RateOfAngle(arrowZ);
}

AutoPlayer::Want AutoPlayer::Decide(const std::vector<Seen>& volumes, float reach, bool greedy) {
  if (const Seen* danger = Nearest(volumes, /*death=*/true, reach)) return WantFor(*danger);
  const Seen* boost = Nearest(volumes, /*death=*/false, reach);
  if (!boost) return Want::Keep;
  switch (boost->boost) {
    case Boost::Take:
      return WantFor(*boost);
    case Boost::Risky:
      return greedy ? WantFor(*boost) : Want::Keep;
    case Boost::Avoid:
      break;
  }
  return Other(WantFor(*boost));
}

void AutoPlayer::ScanRoad() {
  m_presses = 0;
  m_pressPoint.reset();
  RescanRoad();
}

void AutoPlayer::RescanRoad() {
  m_stations.clear();
  m_volumes.clear();
  m_pathCount = 0;
  m_maxHalfDepth = 0;
  m_station = -1;
  m_first = 0;
  m_lastHeight.reset();

  if (rt::Ref<game::PlayerControl> player = game::PlayerControl::Instance()) {
    m_runSpeed = player->GetRunSpeed();
    m_boostFactor = 1 + player->m_speedUp;
    m_boostSeconds = player->m_speedUpSecs;
    m_gravity = player->GetGravity();
    m_rideHeight = player->GetStartPos().y;
  }
  if (rt::Ref<game::GameLogic> logic = game::GameLogic::Instance()) m_deadLine = logic->GetDeadLine();

  rt::Ref<rt::GameObject> root = rt::GameObject::FindWithTag(kRoadRootTag);
  if (!root) return;
  const std::unordered_map<const rt::Transform*, int> stationOf = ScanPieces(root->GetTransform());

  struct TagKind {
    const char* tag;
    Kind kind;
    float launch;
  };
  for (TagKind tk : {TagKind{kDeathTag, Kind::Death, 0}, TagKind{kSpeedupTag, Kind::Speedup, 0},
                     TagKind{kPadTag, Kind::Pad, game::PlayerControl::kJumpSpeed},
                     TagKind{kBigPadTag, Kind::Pad, game::PlayerControl::kJump2Speed},
                     TagKind{kGoldTag, Kind::Gold, 0}}) {
    for (const rt::Ref<rt::GameObject>& obj : rt::GameObject::FindGameObjectsWithTag(tk.tag)) {
      if (obj->IsMarkedForDestroy()) continue;
      rt::Transform& t = obj->GetTransform();
      rt::Transform* piece = PieceOf(t);
      auto station = piece ? stationOf.find(piece) : stationOf.end();
      // Not on a piece of the road: nothing the character runs into.
      if (station == stationOf.end()) continue;
      Volume v;
      v.object = obj;
      v.kind = tk.kind;
      v.death = tk.kind == Kind::Death;
      v.launch = tk.launch;
      v.centre = t.Position();
      if (auto box = obj->GetComponent<rt::BoxCollider>()) {
        v.centre = t.TransformPoint(box->Center());
        v.halfDepth = std::fabs(box->Size().z) * 0.5f;
        v.halfHeight = std::fabs(box->Size().y) * 0.5f;
      }
      v.across = piece->InverseTransformPoint(v.centre).x;
      v.middle = IsMiddle(v.across);
      const Station& s = m_stations[station->second];
      v.along = s.along + Dot(Flat(v.centre - s.origin), s.forward);
      if (IsPathKind(tk.kind)) m_maxHalfDepth = std::max(m_maxHalfDepth, v.halfDepth);
      m_volumes.push_back(v);
    }
  }
  // What the feet meet first, in order along the road, then the rest.
  std::stable_sort(m_volumes.begin(), m_volumes.end(), [](const Volume& a, const Volume& b) {
    if (IsPathKind(a.kind) != IsPathKind(b.kind)) return IsPathKind(a.kind);
    return a.along < b.along;
  });
  m_pathCount = static_cast<size_t>(
      std::count_if(m_volumes.begin(), m_volumes.end(), [](const Volume& v) { return IsPathKind(v.kind); }));
  JudgeBoosts();
}

std::unordered_map<const rt::Transform*, int> AutoPlayer::ScanPieces(rt::Transform& root) {
  std::unordered_map<const rt::Transform*, int> stationOf;
  const int roadLayer = rt::Layers::NameToIndex("RoadRay");
  for (int i = 0; i < root.ChildCount(); ++i) {
    rt::Transform& t = root.GetChild(i);
    rt::GameObject& obj = t.GetGameObject();
    if (obj.IsMarkedForDestroy()) continue;
    // A piece has its surface on the road's layer, or (a gap) at least its progress volume.
    bool piece = false;
    if (auto box = obj.GetComponent<rt::BoxCollider>()) piece = !box->IsTrigger() && obj.Layer() == roadLayer;
    bool curve = false;
    for (int c = 0; c < t.ChildCount(); ++c) {
      const rt::GameObject& child = t.GetChild(c).GetGameObject();
      if (child.Tag() == kBlockPassTag) piece = true;
      if (std::string_view(child.Tag()).substr(0, kTurnPrefix.size()) == kTurnPrefix) curve = piece = true;
    }
    if (!piece) continue;
    Station s;
    s.origin = t.Position();
    rt::Vector3 forward = Flat(t.Forward());
    float length = FlatLength(forward);
    s.forward = length > 1e-4f ? forward * (1 / length) : (m_stations.empty() ? rt::Vector3{0, 0, 1} : m_stations.back().forward);
    s.curve = curve;
    if (auto box = obj.GetComponent<rt::BoxCollider>(); box && !box->IsTrigger()) s.length = std::fabs(box->Size().z);
    stationOf[&t] = static_cast<int>(m_stations.size());
    m_stations.push_back(s);
  }
  // Each piece reaches to where the next one starts (curve pieces start a little inside).
  for (size_t i = 0; i + 1 < m_stations.size(); ++i) {
    Station& s = m_stations[i];
    s.length = std::max(0.05f, Dot(Flat(m_stations[i + 1].origin - s.origin), s.forward));
    m_stations[i + 1].along = s.along + s.length;
  }
  return stationOf;
}

rt::Vector3 AutoPlayer::PointAt(float along) const {
  if (m_stations.empty()) return {0, 0, along};
  auto it = std::upper_bound(m_stations.begin(), m_stations.end(), along,
                             [](float a, const Station& s) { return a < s.along; });
  const Station& s = it == m_stations.begin() ? m_stations.front() : *(it - 1);
  return s.origin + s.forward * (along - s.along);
}

float AutoPlayer::Along(const rt::Vector3& at) {
  if (m_stations.empty()) return at.z;
  const int n = static_cast<int>(m_stations.size());
  auto offset = [&](int i) { return Dot(Flat(at - m_stations[i].origin), m_stations[i].forward); };
  auto across = [&](int i, float t) { return FlatLength(Flat(at - m_stations[i].origin) - m_stations[i].forward * t); };
  if (m_station >= 0) {
    // On from the last answer: a frame moves the character a piece or two at most.
    int i = m_station;
    float t = offset(i);
    bool forward = false;
    while (t > m_stations[i].length && i + 1 < n) {
      t = offset(++i);
      forward = true;
    }
    while (!forward && t < 0 && i > 0) t = offset(--i);
    if (across(i, t) <= kLostAcross) {
      m_station = i;
      return m_stations[i].along + t;
    }
  }
  // Once per stage (and after a revive): the piece nearest to the point.
  int best = 0;
  float bestDistance = INFINITY;
  for (int i = 0; i < n; ++i) {
    float t = std::clamp(offset(i), 0.0f, m_stations[i].length);
    float d = across(i, t);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  m_station = best;
  return m_stations[best].along + offset(best);
}

const std::vector<AutoPlayer::Seen>& AutoPlayer::View(const rt::Transform& from, float reach, const Motion* motion) {
  m_seen.clear();
  const rt::Vector3 at = from.Position();
  if (!std::isfinite(at.x) || !std::isfinite(at.z) || !std::isfinite(reach)) return m_seen;
  const float s = Along(at);
  // The first volume not yet passed; the search goes on from the last frame's.
  const float behind = kFootHalfDepth + kPassMargin + 1;
  while (m_first < m_pathCount && m_volumes[m_first].along + m_volumes[m_first].halfDepth + behind < s) ++m_first;
  while (m_first > 0 && m_volumes[m_first - 1].along + m_volumes[m_first - 1].halfDepth + behind >= s) --m_first;
  const float horizon = s + reach + m_maxHalfDepth;
  for (size_t i = m_first; i < m_pathCount && m_volumes[i].along - m_volumes[i].halfDepth <= horizon; ++i) {
    const Volume& v = m_volumes[i];
    if (!v.object) continue;
    Seen seen{v.along - s, v.across, v.halfDepth, v.death, v.middle, v.boost};
    if (motion && motion->airborne && motion->speed > 0) {
      // The lowest the feet are over the volume: at one of its edges, the flight being a
      // parabola.
      auto heightAt = [&](float ahead) {
        float t = std::max(0.0f, ahead) / motion->speed;
        return motion->height + motion->verticalSpeed * t - 0.5f * motion->gravity * t * t;
      };
      float lowest = std::min(heightAt(seen.ahead - v.halfDepth), heightAt(seen.ahead + v.halfDepth));
      if (lowest + kFootBottom > v.centre.y + v.halfHeight + kOverMargin) continue;
    }
    m_seen.push_back(seen);
  }
  return m_seen;
}

size_t AutoPlayer::PathFrom(float along) const {
  auto first = m_volumes.begin();
  return static_cast<size_t>(std::lower_bound(first, first + static_cast<std::ptrdiff_t>(m_pathCount), along,
                                              [](const Volume& v, float a) { return v.along < a; }) - first);
}

size_t AutoPlayer::RestFrom(float along) const {
  auto first = m_volumes.begin();
  return static_cast<size_t>(std::lower_bound(first + static_cast<std::ptrdiff_t>(m_pathCount), m_volumes.end(),
                                              along, [](const Volume& v, float a) { return v.along < a; }) - first);
}

void AutoPlayer::JudgeBoosts() {
  for (size_t i = 0; i < m_pathCount; ++i)
    if (m_volumes[i].kind == Kind::Speedup) m_volumes[i].boost = JudgeBoost(m_volumes[i]);
}

AutoPlayer::Boost AutoPlayer::JudgeBoost(const Volume& boost) const {
  const float fast = m_runSpeed * m_boostFactor;
  const float start = boost.along - boost.halfDepth;
  // The stretch run at the doubled speed, and a little more for the foot switch after it.
  const float end = start + fast * m_boostSeconds + ReachAt(fast);
  Boost verdict = Boost::Take;
  auto worse = [&](Boost b) { verdict = std::max(verdict, b); };

  // Switches of the feet at the doubled speed: between the speed-up and the first death
  // volume that wants the other feet, and between later ones.
  Want want = WantFor(false, boost.middle);
  float edge = boost.along + boost.halfDepth;
  for (size_t i = PathFrom(boost.along); i < m_pathCount && m_volumes[i].along - m_volumes[i].halfDepth <= end; ++i) {
    const Volume& v = m_volumes[i];
    if (v.kind != Kind::Death || v.along <= boost.along) continue;
    Want w = WantFor(true, v.middle);
    if (w != want) {
      float room = v.along - v.halfDepth - edge;
      // Too tight even at the running speed: the road's own doing, not the speed-up's.
      if (room < SwitchRoomAt(fast) && room >= SwitchRoomAt(m_runSpeed)) return Boost::Avoid;
      if (room < kSureReaches * ReachAt(fast)) worse(Boost::Risky);
    }
    want = w;
    edge = std::max(edge, v.along + v.halfDepth);
  }

  // A curve run is turned in a time set by the speed at its start.
  auto station = std::upper_bound(m_stations.begin(), m_stations.end(), start,
                                  [](float a, const Station& s) { return a < s.along + s.length; });
  for (; station != m_stations.end() && station->along <= end; ++station)
    if (station->curve) worse(Boost::Risky);

  // A jump flies further: it must still land on the road, and over no gold it would meet.
  for (size_t p = RestFrom(start); p < m_volumes.size() && m_volumes[p].along <= end; ++p) {
    const Volume& pad = m_volumes[p];
    if (pad.kind != Kind::Pad) continue;
    float boostedFor = m_boostSeconds - (pad.along - pad.halfDepth - start) / fast;
    std::vector<const Volume*> goldPlain, goldFast;
    std::optional<float> plain = Fly(pad, m_runSpeed, 0, m_runSpeed, &goldPlain);
    std::optional<float> landing = Fly(pad, m_runSpeed, boostedFor, fast, &goldFast);
    if (!landing) return Boost::Avoid;
    worse(Boost::Risky);
    if (!plain) continue;
    for (size_t g = RestFrom(pad.along); g < m_volumes.size() && m_volumes[g].along <= *landing + 1; ++g) {
      const Volume& gold = m_volumes[g];
      if (gold.kind != Kind::Gold) continue;
      auto met = [&](const std::vector<const Volume*>& inFlight, float landed) {
        return gold.along > landed + gold.halfDepth ||
               std::find(inFlight.begin(), inFlight.end(), &gold) != inFlight.end();
      };
      if (met(goldPlain, *plain) && !met(goldFast, *landing)) return Boost::Avoid;
    }
  }
  return verdict;
}

std::optional<float> AutoPlayer::Fly(const Volume& pad, float speed, float boostedFor, float boostedSpeed,
                                     std::vector<const Volume*>* gold) const {
  const int roadMask = rt::Layers::Mask("RoadRay");
  constexpr float dt = 1.0f / 60.0f;
  float s = pad.along - pad.halfDepth;
  float y = pad.centre.y - pad.halfHeight + m_rideHeight;
  rt::RaycastHit hit;
  rt::Vector3 p = PointAt(s);
  if (rt::Physics::Raycast({p.x, y + kProbeRise, p.z}, {0, -1, 0}, kProbeLength, roadMask, hit))
    y = hit.Point().y + m_rideHeight;
  float vy = pad.launch;
  float t = 0;
  // Ten seconds of flight is more than any pad gives.
  for (int step = 0; step < 600; ++step) {
    s += (t < boostedFor ? boostedSpeed : speed) * dt;
    t += dt;
    float u = vy;
    vy -= m_gravity * dt;
    y += dt * (u + vy) / 2;
    if (gold) {
      for (size_t g = RestFrom(s - kMaxGoldHalfDepth); g < m_volumes.size() && m_volumes[g].along <= s + kMaxGoldHalfDepth; ++g) {
        const Volume& v = m_volumes[g];
        if (v.kind != Kind::Gold || std::fabs(v.along - s) > v.halfDepth + kBodyHalfDepth) continue;
        bool overlaps = y + kBodyLow <= v.centre.y + v.halfHeight && y + kBodyHigh >= v.centre.y - v.halfHeight;
        if (overlaps && std::find(gold->begin(), gold->end(), &v) == gold->end()) gold->push_back(&v);
      }
    }
    if (vy >= 0) continue;
    if (y < m_deadLine) return std::nullopt;
    p = PointAt(s);
    if (!rt::Physics::Raycast({p.x, y + kProbeRise, p.z}, {0, -1, 0}, kProbeLength, roadMask, hit)) continue;
    float ground = hit.Point().y + m_rideHeight;
    if (y + kDeathDepth < ground) return std::nullopt;
    if (y <= ground + kLandAbove) return s;
  }
  return std::nullopt;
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
    m_lastHeight.reset();
    return;
  }

  Motion motion;
  motion.speed = player->GetRunSpeed() * (1 + (player->IsSpeedUp() ? player->m_speedUp : 0));
  motion.gravity = m_gravity;
  motion.height = player->GetTransform().Position().y;
  // The vertical speed from the last frame's rise: the character steps its height by the
  // mean of the old and new speeds. The runtime's frame time is already the coming frame's.
  const float dt = m_lastStep;
  if (player->IsJumping() && m_lastHeight && dt > 0) {
    motion.airborne = true;
    motion.verticalSpeed = (motion.height - *m_lastHeight) / dt - 0.5f * m_gravity * dt;
  }
  m_lastHeight = motion.height;
  m_lastStep = rt::Runtime::Current().DeltaTime();

  const float reach = ReachAt(motion.speed);
  Want want = Decide(View(player->GetTransform(), reach, &motion), reach, m_greedy);

  if (want == Want::Open && !player->IsFootOpen()) {
    input.QueueDown(PressPoint());
    ++m_presses;
  } else if (want == Want::Closed && player->IsFootOpen()) {
    input.QueueUp(PressPoint());
  }
}

}  // namespace app
