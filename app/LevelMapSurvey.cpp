/*
 * Turns a built stage into a flat list of road pieces and trigger volumes, both measured by
 * distance s along the road, and then checks that list against layout rules. SurveyStage pairs the
 * block list with the placed objects by entry number, and CollectVolumes walks each object for its
 * triggers. CheckLevelRules works from the finished survey alone and returns its findings as text.
 * It uses a volume's entry as an index into the pieces, so there must be one piece per entry, in
 * order, even where nothing was placed. SurveyStage leaves the deadline fields untouched, so the
 * deadline rule applies only once a caller has set them.
 */
#include "LevelMapSurvey.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "core/GameDefine.h"
#include "core/PieceTypes.h"
#include "rt/data/Text.h"
#include "rt/physics/Collider.h"

namespace app {
namespace {

// Pitches up to this many degrees are flat, heights that differ by less are level.
constexpr float kFlat = 0.01f;
// Where the feet reach across the road: closed feet touch what lies within this of the
// middle, open feet what lies further out.
constexpr float kMiddleReach = 0.8f;
// A run leaves a jump pad between these distances around the pad volume's centre (the
// character's own volume reaches a little ahead of its root).
constexpr float kTakeoffBefore = 0.7f;
// Falling onto road more than this above the take-off is a landing too deep.
constexpr float kLandingRise = 0.4f;
// The deadline keeps at least this far below the lowest road.
constexpr float kDeadlineMargin = 5;
// Two plain pieces between obstacles that want opposite foot states.
constexpr int kEntriesBetweenSwitches = 3;
// Steps go up or down by this much.
constexpr float kStepLow = 0.5f, kStepHigh = 1.0f;
// Gentle bends of 4-long curve pieces stay short: the character turns in the first quarter.
constexpr int kLongestBend = 10;
// The side probe looks 10 to the right and the ground probe 10 up: road this near in the
// plane (the probe, the road's width and some room) and height, and this far along, is
// another stretch of road the probes could meet.
constexpr float kNearAcross = 16, kNearHeight = 14, kNearAlong = 40;

// Rounds to two decimals before formatting, so 3.14159 becomes 314 and then 3.14 in a message.
std::string Num(float v) { return rt::Text::Float7(std::round(v * 100) / 100); }

// A tag not in the table becomes Other. Such a volume is still surveyed, and Describe then falls
// back on its tag.
SurveyVolume::Kind KindOf(const std::string& tag) {
  using K = SurveyVolume::Kind;
  static const std::map<std::string, K, std::less<>> kinds = {
      {"Trigger_Dead", K::Death},  {"Trigger_Speedup", K::Speedup}, {"Trigger_Jump", K::Jump},
      {"Trigger_Jump2", K::BigJump}, {"Trigger_Gold", K::Gold},    {"Trigger_Reborn", K::Checkpoint},
      {"EndLine", K::EndLine},     {"EndPlant", K::EndPlant}};
  auto it = kinds.find(tag);
  return it == kinds.end() ? K::Other : it->second;
}

// The corners go round the rectangle, so neighbours in the array share an edge and the four can be
// drawn as a polygon. They are built in the local space of t and transformed one by one, which
// makes a turned piece give a turned outline.
std::array<rt::Vector3, 4> Footprint(const rt::Transform& t, const rt::Vector3& c, const rt::Vector3& size, float y) {
  const float x0 = c.x - size.x / 2, x1 = c.x + size.x / 2, z0 = c.z - size.z / 2, z1 = c.z + size.z / 2;
  return {t.TransformPoint({x0, y, z0}), t.TransformPoint({x1, y, z0}), t.TransformPoint({x1, y, z1}),
          t.TransformPoint({x0, y, z1})};
}

// Walks the object tree depth first. `piece` stays the road piece's own transform while t
// descends, so positions are measured from the piece however deep the volume sits.
void CollectVolumes(const rt::Transform& piece, const rt::Transform& t, SurveyPiece& where,
                    std::vector<SurveyVolume>& out) {
  const rt::GameObject& obj = t.GetGameObject();
  // An object that fails this test is only left out itself; the loop below still visits its
  // children.
  if (auto box = obj.GetComponent<rt::BoxCollider>(); box && box->IsTrigger() && obj.Tag() != "Untagged" &&
                                                      obj.Tag() != "Block_Pass") {
    SurveyVolume v;
    v.tag = obj.Tag();
    v.kind = KindOf(v.tag);
    v.entry = where.entry;
    v.centre = t.TransformPoint(box->Center());
    // In the piece's own space x runs across the road and z along it. A volume 2.5 into a piece
    // that starts at 40 therefore gets s = 42.5.
    const rt::Vector3 local = piece.InverseTransformPoint(v.centre);
    v.middle = std::fabs(local.x) < kMiddleReach;
    v.s = where.s + local.z;
    v.halfDepth = box->Size().z * 0.5f;
    v.corners = Footprint(t, box->Center(), box->Size(), box->Center().y - box->Size().y / 2);
    // Written to the caller's piece, so the caller has to collect volumes before it copies that
    // piece into the survey.
    if (v.kind == SurveyVolume::Kind::EndPlant) where.ending = true;
    out.push_back(v);
  }
  for (int i = 0; i < t.ChildCount(); ++i) CollectVolumes(piece, t.GetChild(i), where, out);
}

// The foot state a volume asks for: open feet pass middle death volumes and take side
// speed-ups; closed feet the other way round. Other volumes ask for none.
std::optional<bool> FeetOpen(const SurveyVolume& v) {
  if (v.kind == SurveyVolume::Kind::Death) return v.middle;
  if (v.kind == SurveyVolume::Kind::Speedup) return !v.middle;
  return std::nullopt;
}

std::string Describe(const SurveyVolume& v) {
  using K = SurveyVolume::Kind;
  switch (v.kind) {
    case K::Death: return v.middle ? "a death volume in the middle" : "death volumes at the sides";
    case K::Speedup: return v.middle ? "a speed-up in the middle" : "speed-ups at the sides";
    case K::Jump: return "a jump pad";
    case K::BigJump: return "a big jump pad";
    case K::Gold: return "gold";
    case K::Checkpoint: return "a checkpoint";
    case K::EndLine: return "the end line";
    case K::EndPlant: return "the end plant";
    // Leaves the switch for the return below, which quotes the tag because the kind says nothing.
    case K::Other: break;
  }
  return "a \"" + v.tag + "\" volume";
}

}  // namespace

// Finds the first piece that starts beyond s and steps back one, which needs the pieces in
// ascending s. A piece owns its start but not its end: with two pieces of length 4 from 0, s = 4
// gives the second, while s = 8 or a negative s gives null. The pointer refers into `pieces` and
// lasts only as long as that vector is unchanged.
const SurveyPiece* StageSurvey::PieceAt(float s) const {
  auto it = std::upper_bound(pieces.begin(), pieces.end(), s, [](float v, const SurveyPiece& p) { return v < p.s; });
  if (it == pieces.begin()) return nullptr;
  const SurveyPiece& p = *std::prev(it);
  return s < p.s + p.length ? &p : nullptr;
}

std::vector<float> StageSurvey::CurveRunStarts() const {
  std::vector<float> starts;
  // Runs whose entry lies outside the surveyed pieces are skipped, as the entry is used as an
  // index.
  for (const auto& run : report.curveRuns)
    if (run.entry >= 0 && run.entry < static_cast<int>(pieces.size())) starts.push_back(pieces[run.entry].s);
  return starts;
}

StageSurvey SurveyStage(const rt::GameObject& root, const rt::JsonList& blocks, const game::StageBuildReport& report) {
  StageSurvey survey;
  survey.level = report.level;
  survey.report = report;

  // Placed objects by entry number, so the walk below can look each entry up and notice those that
  // placed nothing.
  std::map<int, const rt::Transform*> built;
  const rt::Transform& rootT = root.GetTransform();
  for (int i = 0; i < rootT.ChildCount(); ++i) {
    const rt::Transform& child = rootT.GetChild(i);
    const std::string& name = child.GetGameObject().Name();
    if (!name.starts_with("Road_")) continue;
    int entry = 0;
    const char* first = name.data() + 5;
    const char* last = name.data() + name.size();
    // The whole rest of the name must be a number: "Road_12" is entry 12, "Road_12b" is ignored.
    // If two children carry the same number, the later one wins.
    if (auto [p, ec] = std::from_chars(first, last, entry); ec == std::errc{} && p == last)
      built[entry] = &child;
  }

  float s = 0;
  const int entries = std::min(report.entries, static_cast<int>(blocks.size()));
  for (int i = 0; i < entries; ++i) {
    SurveyPiece piece;
    piece.entry = i;
    const rt::JsonValue& entry = blocks[static_cast<size_t>(i)];
    int32_t type = 0;
    // An entry that is not an object, or has no type, keeps type 0. It still gets a piece, which
    // keeps index and entry number equal.
    if (entry.IsObject() && entry.Has("type")) rt::Parse::TryInt32(entry.At("type").ToText(), type);
    piece.type = type;
    piece.length = game::piece::Length(type);
    piece.s = s;
    // Advances even when nothing was placed, so a hole does not shift the distances of the pieces
    // after it.
    s += piece.length;
    auto found = built.find(i);
    if (found != built.end()) {
      const rt::Transform& t = *found->second;
      piece.placed = true;
      piece.start = t.TransformPoint({0, 0, 0});
      piece.end = t.TransformPoint({0, 0, piece.length});
      // The y part of the unit forward vector is the sine of the climb; 0.5 gives a pitch of -30,
      // so uphill is negative. The clamp matters because rounding can push the value just past 1,
      // where asin returns NaN.
      piece.pitch = -std::asin(std::clamp(t.Forward().y, -1.0f, 1.0f)) * rt::Math::kRad2Deg;
      // Snapped to exactly 0 because the rules compare pitch with 0 directly.
      if (std::fabs(piece.pitch) <= kFlat) piece.pitch = 0;
      const rt::GameObject& obj = t.GetGameObject();
      // A solid box on the piece itself is what makes it road to land on, and its top face gives
      // the outline. Without one the piece counts as a gap and gets a flat rectangle of the road's
      // width.
      if (auto box = obj.GetComponent<rt::BoxCollider>(); box && !box->IsTrigger()) {
        piece.solid = true;
        piece.outline = Footprint(t, box->Center(), box->Size(), box->Center().y + box->Size().y / 2);
      } else {
        const float half = game::GameDefine::ROAD_WIDTH / 2;
        piece.outline = Footprint(t, {0, 0, piece.length / 2}, {2 * half, 0, piece.length}, 0);
      }
      for (int c = 0; c < t.ChildCount(); ++c) {
        const std::string& tag = t.GetChild(c).GetGameObject().Tag();
        if (tag.starts_with("TurnL_") || tag.starts_with("TurnR_")) piece.curve = true;
      }
      // The height change from the end of the previous piece: from 1 to 1.5 is a step of 0.5.
      // back() is entry i - 1 here, since every round adds one piece. After an entry that placed
      // nothing there is no height to compare with.
      if (i > 0 && survey.pieces.back().placed) piece.step = piece.start.y - survey.pieces.back().end.y;
      if (std::fabs(piece.step) < kFlat) piece.step = 0;
      CollectVolumes(t, t, piece, survey.volumes);
    }
    survey.pieces.push_back(piece);
  }
  // Children come in tree order, not road order, and the foot state rule needs the volumes as the
  // runner meets them. The stable sort keeps volumes at the same distance in the order they were
  // collected.
  std::stable_sort(survey.volumes.begin(), survey.volumes.end(),
                   [](const SurveyVolume& a, const SurveyVolume& b) { return a.s < b.s; });
  return survey;
}

// Each rule adds its own messages and none stops the others, so one mistake can show up under
// several rules. An empty result means no rule objected.
std::vector<std::string> CheckLevelRules(const StageSurvey& survey) {
  using K = SurveyVolume::Kind;
  using F = RunnerFigures;
  std::vector<std::string> faults;
  const std::string level = "level " + std::to_string(survey.level);
  auto at = [&](int entry) { return level + ", entry " + std::to_string(entry) + ": "; };
  const auto& pieces = survey.pieces;
  const auto& volumes = survey.volumes;

  if (survey.hasDeadline && survey.report.placed > 0) {
    const float below = survey.report.lowest - survey.deadline;
    if (below > 0 && below < kDeadlineMargin)
      faults.push_back(level + ": the deadline " + Num(survey.deadline) + " is less than " + Num(kDeadlineMargin) +
                       " below the lowest road " + Num(survey.report.lowest));
  }

  // Curve pieces carry nothing: the character is turning over them.
  for (const SurveyVolume& v : volumes)
    if (pieces[v.entry].curve) faults.push_back(at(v.entry) + "a curve piece carries " + Describe(v));

  // Speed-ups: nothing timed for the running speed within their reach.
  const float reach = F::kRunSpeed * F::kSpeedUpFactor * F::kSpeedUpSeconds + 3;
  std::vector<const SurveyVolume*> boosts;
  for (const SurveyVolume& v : volumes)
    if (v.kind == K::Speedup) boosts.push_back(&v);
  // Finds a speed-up at s or less than `reach` before it. The list is in road order, so with
  // several in range the earliest is returned, not the nearest.
  auto boostBefore = [&](float s) -> const SurveyVolume* {
    for (const SurveyVolume* b : boosts)
      if (s - b->s >= 0 && s - b->s < reach) return b;
    return nullptr;
  };
  for (const SurveyVolume& v : volumes)
    if (v.kind == K::Jump || v.kind == K::BigJump)
      if (const SurveyVolume* b = boostBefore(v.s))
        faults.push_back(at(v.entry) + Describe(v) + " " + Num(v.s - b->s) + " after the speed-up of entry " +
                         std::to_string(b->entry) + " (keep " + Num(reach) + " clear)");
  for (const auto& run : survey.report.curveRuns) {
    if (run.entry < 0 || run.entry >= static_cast<int>(pieces.size())) continue;
    const float s = pieces[run.entry].s;
    if (const SurveyVolume* b = boostBefore(s))
      faults.push_back(at(run.entry) + "a curve run starts " + Num(s - b->s) + " after the speed-up of entry " +
                       std::to_string(b->entry) + " (keep " + Num(reach) + " clear)");
    // Ten pieces pass, eleven are reported.
    if ((run.type == 320 || run.type == 420) && run.pieces > kLongestBend)
      faults.push_back(at(run.entry) + "a bend of " + std::to_string(run.pieces) + " x " + std::to_string(run.type) +
                       " (gentle bends are " + std::to_string(kLongestBend) + " pieces at most; long turns are runs of 325 or 425)");
  }

  // Jumps: where each lands, and what it flies over.
  std::vector<bool> cleared(pieces.size(), false);
  for (const SurveyVolume& v : volumes) {
    if (v.kind != K::Jump && v.kind != K::BigJump) continue;
    const SurveyPiece& from = pieces[v.entry];
    if (from.pitch != 0) faults.push_back(at(v.entry) + Describe(v) + " on a sloped piece");
    // Marks the unbroken row of gaps that starts right behind the pad's piece: a pad on 5 with
    // gaps 6 and 7 and road on 8 clears 6 and 7. The gap rule further down reads these marks, so
    // this loop has to run first.
    for (size_t k = static_cast<size_t>(v.entry) + 1; k < pieces.size() && pieces[k].placed && !pieces[k].solid; ++k)
      cleared[k] = true;
    const float v0 = v.kind == K::Jump ? F::kJumpSpeed : F::kBigJumpSpeed;
    const float takeLo = v.s - kTakeoffBefore, takeHi = v.s;
    // Height at the pad, interpolated along its piece: a quarter of the way up a rise from 0 to 1
    // is 0.25.
    const float takeY = from.start.y + (from.end.y - from.start.y) * std::clamp((v.s - from.s) / from.length, 0.0f, 1.0f);
    // Time in the air to fall back to a surface dy above the take-off.
    auto flight = [&](float dy) {
      // Takes the later root of dy = v0 t - g t² / 2, the one on the way down, and multiplies by
      // the running speed, so the result is a distance along the road. With v0 = 10, g = 20 and dy
      // = 1.6, d is 36 and the flight lasts 0.8 s. A negative d means the jump never gets that
      // high, and the flight counts as 0.
      const float d = v0 * v0 - 2 * F::kGravity * dy;
      return d < 0 ? 0.0f : F::kRunSpeed * (v0 + std::sqrt(d)) / F::kGravity;
    };
    // A first guess that assumes level ground. It is needed to find the piece below, whose height
    // then corrects both ends of the range once.
    float landLo = takeLo + flight(0) - 0.3f, landHi = takeHi + flight(0);
    if (const SurveyPiece* under = survey.PieceAt(landLo); under && under->placed) {
      const float dy = std::min(under->start.y, under->end.y) - takeY;
      landLo = takeLo + flight(dy) - 0.3f;
      landHi = takeHi + flight(dy);
    }
    const SurveyPiece* landing = nullptr;
    // The range is about 1 long, the take-off spread of 0.7 plus 0.3, so stepping by 0.25 gives
    // four or five probes. The first bad one reports and stops, which limits a jump to one landing
    // message.
    for (float probe = landLo; probe <= landHi; probe += 0.25f) {
      const SurveyPiece* under = survey.PieceAt(probe);
      if (!under || !under->placed || !under->solid) {
        faults.push_back(at(v.entry) + "the jump lands " + Num(probe - from.s) + " past its piece's start, where " +
                         (!under ? std::string("the road has ended")
                                 : "entry " + std::to_string(under->entry) + (under->placed ? " is a gap" : " placed nothing")));
        landing = nullptr;
        break;
      }
      if (under->pitch != 0 || under->curve) {
        faults.push_back(at(v.entry) + "the jump lands on entry " + std::to_string(under->entry) + ", " +
                         (under->curve ? "a curve piece" : "a sloped piece"));
        landing = nullptr;
        break;
      }
      // With level take-off, even the smallest regular step up of 0.5 is above the 0.4 allowed
      // here.
      if (under->start.y > takeY + kLandingRise) {
        faults.push_back(at(v.entry) + "the jump lands on entry " + std::to_string(under->entry) + ", " +
                         Num(under->start.y - takeY) + " higher than it took off");
        landing = nullptr;
        break;
      }
      landing = under;
    }
    // Null after a bad landing, so the step rule is not applied on top of that message. Otherwise
    // this is the piece under the farthest probe.
    if (landing) {
      const size_t next = static_cast<size_t>(landing->entry) + 1;
      if (next < pieces.size() && pieces[next].step > 0)
        faults.push_back(at(static_cast<int>(next)) + "a step up right after the landing of the jump of entry " +
                         std::to_string(v.entry));
    }
    // Volumes up to 0.5 past the pad's centre are not counted as flown over, nor is the pad
    // itself.
    for (const SurveyVolume& other : volumes)
      if (&other != &v && other.s > takeHi + 0.5f && other.s < landHi)
        faults.push_back(at(v.entry) + "the jump flies over " + Describe(other) + " on entry " + std::to_string(other.entry));
  }

  // Gaps: cleared by a jump, and never bent.
  for (size_t k = 0; k < pieces.size(); ++k) {
    const SurveyPiece& p = pieces[k];
    if (!p.placed || p.solid) continue;
    // A gap is also reported when it is level but follows a sloped piece.
    const bool afterSlope = k > 0 && pieces[k - 1].placed && pieces[k - 1].pitch != 0;
    if (p.pitch != 0 || afterSlope)
      faults.push_back(at(p.entry) + (p.pitch != 0 ? "a sloped gap" : "a gap after a sloped piece") +
                       ": it would be bent, and it has no road to bend");
    // Only the gap right behind solid road, or at the very start, is reported, so a row of three
    // gaps gives one message instead of three.
    if (!cleared[k] && (k == 0 || pieces[k - 1].solid))
      faults.push_back(at(p.entry) + "a gap with no jump pad on the piece before it");
  }

  // Steps.
  for (const SurveyPiece& p : pieces)
    if (p.step != 0 && (std::fabs(p.step) < kStepLow - kFlat || std::fabs(p.step) > kStepHigh + kFlat))
      faults.push_back(at(p.entry) + "a step of " + Num(p.step) + " (steps go up or down by " + Num(kStepLow) +
                       " to " + Num(kStepHigh) + ")");

  // Foot states: time to switch between obstacles that want opposite ones.
  const SurveyVolume* last = nullptr;
  for (const SurveyVolume& v : volumes) {
    const std::optional<bool> open = FeetOpen(v);
    if (!open) continue;
    // Entries 4 and 7 pass because 5 and 6 lie between them; 4 and 6 are reported. Dereferencing
    // FeetOpen(*last) is valid since `last` is only set to volumes that ask for a foot state. The
    // two states differ here, so the message derives the earlier one by inverting *open.
    if (last && *FeetOpen(*last) != *open && v.entry - last->entry < kEntriesBetweenSwitches)
      faults.push_back(level + ", entries " + std::to_string(last->entry) + " and " + std::to_string(v.entry) + ": " +
                       Describe(*last) + " (feet " + (*open ? "closed" : "open") + ") and " + Describe(v) +
                       " (feet " + (*open ? "open" : "closed") + ") need two plain pieces between them");
    last = &v;
  }

  // Gold stands on plain road, where the character runs level.
  for (const SurveyVolume& v : volumes)
    if (v.kind == K::Gold && !pieces[v.entry].curve && (pieces[v.entry].pitch != 0 || !pieces[v.entry].solid))
      faults.push_back(at(v.entry) + "gold on " + (pieces[v.entry].solid ? "a sloped piece" : "a gap"));

  // The road keeps away from itself.
  std::vector<std::pair<float, rt::Vector3>> centres;
  // Runs parallel to `centres`. Entries that placed nothing are left out of both, so a position in
  // `centres` is not an entry number.
  std::vector<int> entryOf;
  for (const SurveyPiece& p : pieces)
    if (p.placed) {
      centres.emplace_back(p.s + p.length / 2, (p.start + p.end) * 0.5f);
      entryOf.push_back(p.entry);
    }
  int nearPairs = 0;
  std::pair<int, int> firstNear{0, 0};
  for (size_t a = 0; a < centres.size(); ++a)
    for (size_t b = a + 1; b < centres.size(); ++b) {
      // Pieces less than 40 apart along the road are near each other anyway and say nothing about
      // the road coming back.
      if (centres[b].first - centres[a].first < kNearAlong) continue;
      const rt::Vector3 d = centres[b].second - centres[a].second;
      // Both limits must be met, so a crossing 14 or more above the other stretch passes.
      if (std::hypot(d.x, d.z) < kNearAcross && std::fabs(d.y) < kNearHeight) {
        // Only the first pair is named and the rest are counted, as two stretches side by side
        // would otherwise give a message for many pairs.
        if (nearPairs++ == 0) firstNear = {entryOf[a], entryOf[b]};
      }
    }
  if (nearPairs > 0)
    faults.push_back(level + ", entries " + std::to_string(firstNear.first) + " and " + std::to_string(firstNear.second) +
                     ": the road passes near itself" +
                     (nearPairs > 1 ? " (" + std::to_string(nearPairs - 1) + " more pairs)" : std::string()));

  // Also true for an empty list, so a stage without volumes gets this message.
  if (std::none_of(volumes.begin(), volumes.end(), [](const SurveyVolume& v) { return v.kind == K::Checkpoint; }))
    faults.push_back(level + ": no checkpoint");
  return faults;
}

}  // namespace app
