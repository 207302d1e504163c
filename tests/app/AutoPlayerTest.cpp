#include "AutoPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rt/core/Runtime.h"
#include "rt/physics/Collider.h"

namespace {
using app::AutoPlayer;
using Want = AutoPlayer::Want;
using Seen = AutoPlayer::Seen;
using Boost = AutoPlayer::Boost;

Seen Death(float ahead, bool middle, float lateral = 0) { return {ahead, lateral, 0.3f, true, middle}; }
Seen Speedup(float ahead, bool middle, Boost boost = Boost::Take, float lateral = 0) {
  return {ahead, lateral, 0.3f, false, middle, boost};
}

// A road laid out the way the stage builder lays it: pieces under the road root, each with
// its surface on "RoadRay" (a gap with its progress volume only), the short right curve
// with its turn-tagged wall; barriers and triggers at slot j stand 0.5 + j into the piece.
class Road {
 public:
  enum Piece { Straight, Gap, RightCurve };

  rt::Runtime runtime;
  rt::Scene& scene = runtime.GetScene();
  rt::GameObject& root = scene.CreateObject("RoadRoot");

  Road() { root.SetTag("RoadRoot"); }

  rt::GameObject& Add(Piece type = Straight) {
    rt::GameObject& piece = scene.CreateObject("Road_" + std::to_string(m_count++), &root.GetTransform());
    piece.GetTransform().SetPosition(m_at);
    piece.GetTransform().SetLocalEulerAngles({0, m_heading, 0});
    const float length = type == RightCurve ? 1.0f : 4.0f;
    if (type != Gap) {
      piece.SetLayer(rt::Layers::NameToIndex("RoadRay"));
      rt::BoxCollider& surface = piece.AddComponent<rt::BoxCollider>();
      surface.SetCenter({0, -0.25f, length / 2});
      surface.SetSize({4, 0.5f, length + 0.02f});
    }
    Box(piece, "Block_Pass", {0, 6, length / 2}, {4, 12, 0.2f});
    if (type == RightCurve) {
      rt::GameObject& wall = Box(piece, "TurnR_2.5", {2.1f, 0.5f, 0.5f}, {0.2f, 3, 1.2f}, /*trigger=*/false);
      wall.SetLayer(rt::Layers::NameToIndex("CameraRay"));
      m_heading += 2.5f;
    }
    m_at += rt::Math::Euler({0, m_heading, 0}) * rt::Vector3(0, 0, length);
    return piece;
  }
  void Add(Piece type, int count) {
    for (int i = 0; i < count; ++i) Add(type);
  }

  // A volume with its box centred at `centre` in its parent's frame.
  rt::GameObject& Box(rt::GameObject& parent, const char* tag, rt::Vector3 centre, rt::Vector3 size,
                      bool trigger = true) {
    rt::GameObject& v = scene.CreateObject(tag, &parent.GetTransform());
    v.SetTag(tag);
    rt::BoxCollider& box = v.AddComponent<rt::BoxCollider>();
    box.SetTrigger(trigger);
    box.SetCenter(centre);
    box.SetSize(size);
    return v;
  }
  // What the barriers and triggers put in slot j: middle (x 0) or a sides pair.
  void Middle(rt::GameObject& piece, const char* tag, int slot) {
    Box(piece, tag, {0, 0.5f, 0.5f + slot}, {1.6f, 1, 0.6f});
  }
  void Sides(rt::GameObject& piece, const char* tag, int slot) {
    Box(piece, tag, {-1.55f, 0.5f, 0.5f + slot}, {0.9f, 1, 0.6f});
    Box(piece, tag, {1.55f, 0.5f, 0.5f + slot}, {0.9f, 1, 0.6f});
  }
  void Pad(rt::GameObject& piece, int slot) { Box(piece, "Trigger_Jump", {0, 0.5f, 0.5f + slot}, {4, 1, 0.4f}); }
  void Gold(rt::GameObject& piece, int slot) { Box(piece, "Trigger_Gold", {0, 0.9f, 0.5f + slot}, {1, 1, 1}); }

  // The character, standing on the road at `at`, facing along `heading`.
  rt::Transform& Character(rt::Vector3 at, float heading) {
    if (!m_character) m_character = &scene.CreateObject("Player");
    m_character->GetTransform().SetPosition(at);
    m_character->GetTransform().SetLocalEulerAngles({0, heading, 0});
    return m_character->GetTransform();
  }

  float Heading() const { return m_heading; }
  rt::Vector3 End() const { return m_at; }

 private:
  rt::Vector3 m_at{0, 0, 0};
  float m_heading = 0;
  int m_count = 0;
  rt::GameObject* m_character = nullptr;
};

// The first speed-up of the scanned road.
const AutoPlayer::Volume& FirstSpeedup(const AutoPlayer& player) {
  for (const AutoPlayer::Volume& v : player.Volumes())
    if (v.kind == AutoPlayer::Kind::Speedup) return v;
  ADD_FAILURE() << "no speed-up";
  return player.Volumes().front();
}

TEST(AutoPlayerTest, ReachAndSwitchRoomGrowWithSpeed) {
  EXPECT_GT(AutoPlayer::ReachAt(14), AutoPlayer::ReachAt(7));
  // At the running speed the player reacts a little more than two units ahead.
  EXPECT_GT(AutoPlayer::ReachAt(7), 2.1f);
  EXPECT_LT(AutoPlayer::ReachAt(7), 8.0f);  // obstacles wanting opposite feet are 8 apart
  // The feet are clear of the zone they leave 8 frames after the press: 0.93 units at 7,
  // 1.87 at 14, plus a foot box.
  EXPECT_GT(AutoPlayer::SwitchRoomAt(7), 0.93f + 0.3f);
  EXPECT_GT(AutoPlayer::SwitchRoomAt(14), 1.87f + 0.3f);
  EXPECT_LT(AutoPlayer::SwitchRoomAt(14), AutoPlayer::ReachAt(14));
}

TEST(AutoPlayerTest, ReadsTheMeterBySevenSectorsWithStrictBounds) {
  struct Case {
    float z;
    int multiplier;
  };
  for (Case c : {Case{0, 5}, Case{12.8f, 5}, Case{-12.8f, 5}, Case{347.2f, 5}, Case{12.857142f, 4}, Case{13, 4},
                 Case{40, 3}, Case{320, 3}, Case{-40, 3}, Case{64.2f, 3}, Case{64.3f, 2}, Case{89.9f, 2}, Case{90, 1},
                 Case{270, 1}, Case{-90, 1}, Case{180, 1}, Case{360, 5}}) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(AutoPlayer::MeterReading(c.z), c.multiplier);
  }
}

TEST(AutoPlayerTest, DecidesFromTheNearestVolumeWithinReach) {
  const float reach = 4;
  struct Case {
    const char* name;
    std::vector<Seen> volumes;
    Want plain;
    Want greedy;
  };
  const std::vector<Case> cases = {
      {"nothing ahead keeps the feet", {}, Want::Keep, Want::Keep},
      {"middle death opens", {Death(3, true)}, Want::Open, Want::Open},
      {"sides death closes", {Death(3, false, -1.55f), Death(3, false, 1.55f)}, Want::Closed, Want::Closed},
      {"beyond reach keeps", {Death(4.5f, true)}, Want::Keep, Want::Keep},
      {"near edge within reach counts", {Death(4.2f, true)}, Want::Open, Want::Open},
      {"the nearest one decides", {Death(3.5f, false), Death(1, true)}, Want::Open, Want::Open},
      {"one being crossed still decides", {Death(-0.5f, true), Death(3.9f, false)}, Want::Open, Want::Open},
      {"one passed no longer counts", {Death(-0.7f, true), Death(3.9f, false)}, Want::Closed, Want::Closed},
      {"off the road is ignored", {Death(2, true, 3.5f)}, Want::Keep, Want::Keep},
      {"middle speed-up closes", {Speedup(2, true)}, Want::Closed, Want::Closed},
      {"sides speed-up opens", {Speedup(2, false, Boost::Take, 1.55f), Speedup(2, false, Boost::Take, -1.55f)},
       Want::Open, Want::Open},
      {"death before a speed-up wins", {Speedup(1, false), Death(3, false)}, Want::Closed, Want::Closed},
      {"a risky speed-up: only the greedy one reaches", {Speedup(2, true, Boost::Risky)}, Want::Keep, Want::Closed},
      {"a speed-up to avoid: both keep off it", {Speedup(2, true, Boost::Avoid)}, Want::Open, Want::Open},
      {"avoiding gives way to a death", {Speedup(1, false, Boost::Avoid), Death(3, false)}, Want::Closed,
       Want::Closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AutoPlayer::Decide(c.volumes, reach), c.plain);
    EXPECT_EQ(AutoPlayer::Decide(c.volumes, reach, /*greedy=*/true), c.greedy);
  }
}

TEST(AutoPlayerTest, ScanClassifiesVolumesAcrossTheirOwnPiece) {
  Road road;
  road.Add();
  // A piece turned a quarter to the right: across it is the world's z.
  rt::GameObject& piece = road.Add();
  piece.GetTransform().SetPosition({10, 0, 40});
  piece.GetTransform().SetLocalEulerAngles({0, 90, 0});
  // A barrier on it, its volume a middle one; a trigger with a sides pair of speed-ups.
  rt::GameObject& barrier = road.scene.CreateObject("Barrier_1", &piece.GetTransform());
  barrier.GetTransform().SetLocalPosition({0, 0, 1.5f});
  road.Box(barrier, "Trigger_Dead", {0, 0.5f, 0}, {1.6f, 1, 0.6f});
  rt::GameObject& boost = road.scene.CreateObject("BoostSides", &piece.GetTransform());
  boost.GetTransform().SetLocalPosition({0, 0, 2.5f});
  road.Box(boost, "Trigger_Speedup", {-1.55f, 0.5f, 0}, {0.9f, 1, 0.8f});
  road.Box(boost, "Trigger_Speedup", {1.55f, 0.5f, 0}, {0.9f, 1, 0.8f});
  // Not on the road: left out.
  road.Box(road.scene.CreateObject("Loose"), "Trigger_Dead", {0, 0, 0}, {1, 1, 1});

  AutoPlayer player;
  player.ScanRoad();
  const auto& v = player.Volumes();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(v[0].death);
  EXPECT_TRUE(v[0].middle);
  EXPECT_NEAR(v[0].centre.x, 11.5f, 1e-4f);  // the piece's forward is the world's +x
  EXPECT_NEAR(v[0].centre.z, 40, 1e-4f);
  EXPECT_FLOAT_EQ(v[0].halfDepth, 0.3f);
  for (size_t i : {1u, 2u}) {
    EXPECT_FALSE(v[i].death);
    EXPECT_FALSE(v[i].middle);  // 1.55 across the piece, though 40 ± 1.55 in world z
    EXPECT_FLOAT_EQ(v[i].halfDepth, 0.4f);
  }
}

// Through a bend the volumes are measured along the road, where the feet will meet them,
// not along the character's heading.
TEST(AutoPlayerTest, MeasuresAlongTheRoadThroughABend) {
  Road road;
  road.Add(Road::Straight, 2);
  road.Add(Road::RightCurve, 36);  // 90° to the right over 36 units
  rt::GameObject& after = road.Add();
  road.Middle(after, "Trigger_Dead", 1);  // 1.5 into the first piece after the bend
  road.Add();
  AutoPlayer player;
  player.ScanRoad();
  ASSERT_EQ(player.Volumes().size(), 1u);
  EXPECT_NEAR(player.Volumes()[0].along, 8 + 36 + 1.5f, 0.2f);

  // Ten pieces before the end of the bend, heading as the road does there: the volume is
  // 11.5 ahead along the road, though nearer in a straight line and well off the heading.
  const rt::Transform& piece26 = road.root.GetTransform().GetChild(2 + 26);
  rt::Transform& character = road.Character(piece26.Position(), 26 * 2.5f);
  const auto& view = player.View(character, AutoPlayer::ReachAt(14) + 10);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_NEAR(view[0].ahead, 10 + 1.5f, 0.2f);
  EXPECT_TRUE(view[0].middle);
  // Once within reach it opens the feet.
  rt::Transform& near = road.Character(road.root.GetTransform().GetChild(2 + 34).Position(), 34 * 2.5f);
  EXPECT_EQ(AutoPlayer::Decide(player.View(near, AutoPlayer::ReachAt(7)), AutoPlayer::ReachAt(7)), Want::Open);
}

// Each speed-up is judged once from what comes while it lasts (3 s at twice the running
// speed, 42 units, and a reach more).
TEST(AutoPlayerTest, JudgesEachSpeedUpFromTheRoadAfterIt) {
  struct Case {
    const char* name;
    // Builds the road after the speed-up's piece (a middle speed-up in slot 3: closed feet).
    void (*after)(Road&);
    Boost boost;
  };
  const std::vector<Case> cases = {
      {"nothing after it", [](Road& r) { r.Add(Road::Straight, 12); }, Boost::Take},
      {"a death wanting the same feet",
       [](Road& r) {
         r.Sides(r.Add(), "Trigger_Dead", 1);
         r.Add(Road::Straight, 12);
       },
       Boost::Take},
      {"the other feet 2.4 units after it: too tight at the doubled speed",
       [](Road& r) {
         r.Middle(r.Add(), "Trigger_Dead", 2);  // near edge 2.4 after the speed-up's far edge
         r.Add(Road::Straight, 12);
       },
       Boost::Avoid},
      {"the other feet 5.4 units after it: survivable",
       [](Road& r) {
         r.Add();
         r.Middle(r.Add(), "Trigger_Dead", 1);
         r.Add(Road::Straight, 12);
       },
       Boost::Risky},
      {"the other feet 30 units after it: plain sailing",
       [](Road& r) {
         r.Add(Road::Straight, 7);
         r.Middle(r.Add(), "Trigger_Dead", 2);
         r.Add(Road::Straight, 12);
       },
       Boost::Take},
      {"a curve run while it lasts",
       [](Road& r) {
         r.Add(Road::Straight, 5);
         r.Add(Road::RightCurve, 12);
         r.Add(Road::Straight, 8);
       },
       Boost::Risky},
      {"a jump that still lands on the road",
       [](Road& r) {
         r.Pad(r.Add(), 3);
         r.Add(Road::Gap);
         r.Add(Road::Straight, 12);
       },
       Boost::Risky},
      {"a jump that would fly into the next gap",
       [](Road& r) {
         r.Pad(r.Add(), 3);
         r.Add(Road::Gap);
         r.Add(Road::Straight, 2);  // the running jump lands 2.3 into the first
         r.Add(Road::Gap, 2);       // the doubled one 1.3 into the third
         r.Add(Road::Straight, 12);
       },
       Boost::Avoid},
      {"a jump that would fly over gold",
       [](Road& r) {
         r.Pad(r.Add(), 3);
         r.Add(Road::Gap);
         r.Gold(r.Add(), 3);
         r.Add(Road::Straight, 12);
       },
       Boost::Avoid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Road road;
    road.Add(Road::Straight, 2);
    road.Middle(road.Add(), "Trigger_Speedup", 3);
    c.after(road);
    AutoPlayer player;
    player.ScanRoad();
    EXPECT_EQ(FirstSpeedup(player).boost, c.boost);
  }
}

// Off a pad the feet meet nothing until the landing: what lies under the flight is left
// out, what lies at the landing is not.
TEST(AutoPlayerTest, LeavesOutWhatItFliesOver) {
  Road road;
  road.Add();
  rt::GameObject& take = road.Add();
  road.Middle(take, "Trigger_Dead", 1);  // 5.5 along
  road.Add(Road::Gap);
  rt::GameObject& landing = road.Add();
  road.Sides(landing, "Trigger_Dead", 2);  // 14.5 along
  road.Add();
  AutoPlayer player;
  player.ScanRoad();

  // Just off a pad at 10 u/s, 4 units before the first volume: over it 2.5 up.
  AutoPlayer::Motion motion;
  motion.airborne = true;
  motion.height = 0.1f;
  motion.verticalSpeed = 9.8f;
  rt::Transform& character = road.Character({0, 0.1f, 1.5f}, 0);
  const auto& flying = player.View(character, 20, &motion);
  ASSERT_EQ(flying.size(), 2u) << "the pair at the landing";
  EXPECT_FALSE(flying[0].middle);
  EXPECT_NEAR(flying[0].ahead, 13, 1e-3f);
  // On the ground the same stretch holds all three.
  EXPECT_EQ(player.View(road.Character({0, 0, 1.5f}, 0), 20).size(), 3u);
}

// A long road: the frame's view holds only the volumes around the character, whatever the
// road's length, and decides as a view of every volume would.
TEST(AutoPlayerTest, TheViewLooksOnlyAroundTheCharacter) {
  Road road;
  // 600 pieces, a right bend of 36, then 400 more; a middle death volume on every second
  // piece, a sides speed-up on every fifth.
  for (int i = 0; i < 1036; ++i) {
    rt::GameObject& p = road.Add(i >= 600 && i < 636 ? Road::RightCurve : Road::Straight);
    if (i >= 600 && i < 636) continue;
    if (i % 2 == 0) road.Middle(p, "Trigger_Dead", 1);
    if (i % 5 == 0) road.Sides(p, "Trigger_Speedup", 0);
  }
  AutoPlayer player;
  player.ScanRoad();
  ASSERT_EQ(player.Volumes().size(), 500u + 2 * 200u);

  struct Case {
    const char* where;
    int piece;
  };
  const std::vector<Case> cases = {
      {"at the start", 0}, {"half way along", 300}, {"before the bend", 598}, {"after the bend", 640},
      {"near the end", 1030}, {"back at the start", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const rt::Transform& piece = road.root.GetTransform().GetChild(c.piece);
    rt::Transform& character = road.Character(piece.Position() + piece.Forward() * 0.7f, piece.EulerAngles().y);
    for (float reach : {AutoPlayer::ReachAt(7), AutoPlayer::ReachAt(14)}) {
      const std::vector<Seen> view = player.View(character, reach);
      const float s = player.Along(character.Position());
      std::vector<Seen> all;
      for (const AutoPlayer::Volume& v : player.Volumes())
        all.push_back({v.along - s, v.across, v.halfDepth, v.death, v.middle, v.boost});
      EXPECT_LE(view.size(), 12u) << "the view grows with the road";
      EXPECT_EQ(AutoPlayer::Decide(view, reach), AutoPlayer::Decide(all, reach));
    }
  }
}

TEST(AutoPlayerTest, MiddleAndSidesSplitBetweenTheFeetPositions) {
  EXPECT_TRUE(AutoPlayer::IsMiddle(0));
  EXPECT_TRUE(AutoPlayer::IsMiddle(-0.8f));
  EXPECT_FALSE(AutoPlayer::IsMiddle(1.1f));
  EXPECT_FALSE(AutoPlayer::IsMiddle(-1.55f));
}

}  // namespace
