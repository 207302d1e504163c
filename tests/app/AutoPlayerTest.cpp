#include "AutoPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Collider.h"
#include "rt/Runtime.h"

namespace {
using app::AutoPlayer;
using Want = AutoPlayer::Want;
using Seen = AutoPlayer::Seen;

Seen Death(float ahead, bool middle, float lateral = 0) { return {ahead, lateral, 0.3f, true, middle}; }
Seen Boost(float ahead, bool middle, float lateral = 0) { return {ahead, lateral, 0.3f, false, middle}; }

TEST(AutoPlayerTest, ReachGrowsWithSpeed) {
  EXPECT_GT(AutoPlayer::ReachAt(14), AutoPlayer::ReachAt(7));
  // At the running speed the player reacts a little more than two units ahead.
  EXPECT_GT(AutoPlayer::ReachAt(7), 2.1f);
  EXPECT_LT(AutoPlayer::ReachAt(7), 8.0f);  // obstacles wanting opposite feet are 8 apart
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
    Want want;
  };
  const std::vector<Case> cases = {
      {"nothing ahead keeps the feet", {}, Want::Keep},
      {"middle death opens", {Death(3, true)}, Want::Open},
      {"sides death closes", {Death(3, false, -1.55f), Death(3, false, 1.55f)}, Want::Closed},
      {"beyond reach keeps", {Death(4.5f, true)}, Want::Keep},
      {"near edge within reach counts", {Death(4.2f, true)}, Want::Open},
      {"the nearest one decides", {Death(3.5f, false), Death(1, true)}, Want::Open},
      {"one being crossed still decides", {Death(-0.5f, true), Death(3.9f, false)}, Want::Open},
      {"one passed no longer counts", {Death(-0.7f, true), Death(3.9f, false)}, Want::Closed},
      {"off the path is ignored", {Death(2, true, 3.5f)}, Want::Keep},
      {"middle speed-up closes", {Boost(2, true)}, Want::Closed},
      {"sides speed-up opens", {Boost(2, false, 1.55f), Boost(2, false, -1.55f)}, Want::Open},
      {"death before a speed-up wins", {Boost(1, false), Death(3, false)}, Want::Closed},
      {"speed-up skipped when the next death wants the other feet", {Boost(2, false), Death(9, false)}, Want::Keep},
      {"speed-up taken when the next death agrees", {Boost(2, false), Death(9, true)}, Want::Open},
      {"speed-up taken when the next death is far", {Boost(2, false), Death(12, false)}, Want::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AutoPlayer::Decide(c.volumes, reach), c.want);
  }
}

TEST(AutoPlayerTest, ScanClassifiesVolumesAcrossTheirOwnPiece) {
  rt::Runtime runtime;
  rt::Scene& scene = runtime.GetScene();
  rt::GameObject& road = scene.CreateObject("RoadRoot");
  road.SetTag("RoadRoot");
  // A piece turned a quarter to the right: across it is the world's z.
  rt::GameObject& piece = scene.CreateObject("Road_7", &road.GetTransform());
  piece.GetTransform().SetLocalPosition({10, 0, 40});
  piece.GetTransform().SetLocalEulerAngles({0, 90, 0});
  // A barrier on it, its volume a middle one; a trigger with a sides pair of speed-ups.
  rt::GameObject& barrier = scene.CreateObject("Barrier_1", &piece.GetTransform());
  barrier.GetTransform().SetLocalPosition({0, 0, 1.5f});
  auto addVolume = [&](rt::GameObject& parent, const char* tag, rt::Vector3 centre, rt::Vector3 size) {
    rt::GameObject& v = scene.CreateObject("dead", &parent.GetTransform());
    v.SetTag(tag);
    rt::BoxCollider& box = v.AddComponent<rt::BoxCollider>();
    box.SetTrigger(true);
    box.SetCenter(centre);
    box.SetSize(size);
  };
  addVolume(barrier, "Trigger_Dead", {0, 0.5f, 0}, {1.6f, 1, 0.6f});
  rt::GameObject& boost = scene.CreateObject("BoostSides", &piece.GetTransform());
  boost.GetTransform().SetLocalPosition({0, 0, 2.5f});
  addVolume(boost, "Trigger_Speedup", {-1.55f, 0.5f, 0}, {0.9f, 1, 0.8f});
  addVolume(boost, "Trigger_Speedup", {1.55f, 0.5f, 0}, {0.9f, 1, 0.8f});
  addVolume(piece, "Block_Pass", {0, 6, 2}, {4, 12, 0.2f});  // other tags are not collected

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

// A long road: the frame's view holds only the volumes around the character, whatever the
// road's length, and decides as a view of every volume would.
TEST(AutoPlayerTest, TheViewLooksOnlyAroundTheCharacter) {
  rt::Runtime runtime;
  rt::Scene& scene = runtime.GetScene();
  rt::GameObject& road = scene.CreateObject("RoadRoot");
  road.SetTag("RoadRoot");
  // 600 pieces 4 long along +z, then a left corner and 400 more along -x; a barrier with a
  // middle death volume on every second piece, a sides speed-up on every fifth.
  auto piece = [&](rt::Vector3 at, float yaw) -> rt::GameObject& {
    rt::GameObject& p = scene.CreateObject("Road_1", &road.GetTransform());
    p.GetTransform().SetLocalPosition(at);
    p.GetTransform().SetLocalEulerAngles({0, yaw, 0});
    return p;
  };
  auto volume = [&](rt::GameObject& parent, const char* tag, float x, float z) {
    rt::GameObject& v = scene.CreateObject("v", &parent.GetTransform());
    v.SetTag(tag);
    v.GetTransform().SetLocalPosition({x, 0, z});
    rt::BoxCollider& box = v.AddComponent<rt::BoxCollider>();
    box.SetTrigger(true);
    box.SetSize({1.6f, 1, 0.6f});
  };
  for (int i = 0; i < 1000; ++i) {
    rt::GameObject& p = i < 600 ? piece({0, 0, 4.0f * i}, 0) : piece({-4.0f * (i - 600), 0, 2400}, -90);
    if (i % 2 == 0) volume(p, "Trigger_Dead", 0, 2);
    if (i % 5 == 0) {
      volume(p, "Trigger_Speedup", -1.55f, 1);
      volume(p, "Trigger_Speedup", 1.55f, 1);
    }
  }
  AutoPlayer player;
  player.ScanRoad();
  ASSERT_EQ(player.Volumes().size(), 900u);

  rt::GameObject& character = scene.CreateObject("Player");
  struct Case {
    const char* where;
    rt::Vector3 at;
    float yaw;
  };
  const std::vector<Case> cases = {
      {"at the start", {0, 0, -3}, 0},
      {"half way along", {0, 0, 1201}, 0},
      {"sped up before the corner", {0, 0, 2380}, 0},
      {"after the corner", {-1002, 0, 2400}, -90},
      {"past the end", {-1700, 0, 2400}, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    character.GetTransform().SetPosition(c.at);
    character.GetTransform().SetLocalEulerAngles({0, c.yaw, 0});
    for (float reach : {AutoPlayer::ReachAt(7), AutoPlayer::ReachAt(14)}) {
      std::vector<Seen> all;
      for (const AutoPlayer::Volume& v : player.Volumes()) {
        rt::Vector3 local = character.GetTransform().InverseTransformPoint(v.centre);
        all.push_back({local.z, local.x, v.halfDepth, v.death, v.middle});
      }
      const std::vector<Seen>& view = player.View(character.GetTransform(), reach);
      EXPECT_LE(view.size(), 40u) << "the view grows with the road";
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
