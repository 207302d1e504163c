// The shipped road content against what the game relies on: the templates under
// assets/Level, the level list and the sounds. Every template is built in a runtime with
// the game's types and looked at the way the character's probes and volumes meet it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GameTypes.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "player/PitchDeformer.h"
#include "rt/Assets.h"
#include "rt/AudioClip.h"
#include "rt/Collider.h"
#include "rt/GameObject.h"
#include "rt/Log.h"
#include "rt/Mesh.h"
#include "rt/Physics.h"
#include "rt/Runtime.h"
#include "rt/Scene.h"
#include "rt/Template.h"
#include "rt/Transform.h"
#include "util/AnimationScript.h"

namespace {

namespace fs = std::filesystem;

constexpr float kEps = 1e-3f;
constexpr float kHalfRoad = 2.0f;

// The character as the content is made for it: its own volume around x = 0 from 0.2 to 1.7
// above the surface, feet of 0.3 from 0.05 to 0.35, at x = ±0.35 closed and ±1.5 open.
constexpr float kRootHalfWidth = 0.3f, kRootBottom = 0.2f, kRootTop = 1.7f;
constexpr float kFootHalf = 0.15f, kFootBottom = 0.05f, kFootTop = 0.35f;
constexpr float kClosedFootX = 0.35f, kOpenFootX = 1.5f;

struct Box {
  rt::Vector3 min, max;
  bool OverlapsXY(float x0, float x1, float y0, float y1) const {
    return min.x <= x1 && max.x >= x0 && min.y <= y1 && max.y >= y0;
  }
};

Box WorldBox(const rt::BoxCollider& c) {
  const rt::Transform& t = c.GetTransform();
  Box box{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
  for (int corner = 0; corner < 8; ++corner) {
    const rt::Vector3 local = c.Center() + 0.5f * rt::Vector3(corner & 1 ? c.Size().x : -c.Size().x,
                                                              corner & 2 ? c.Size().y : -c.Size().y,
                                                              corner & 4 ? c.Size().z : -c.Size().z);
    const rt::Vector3 p = t.TransformPoint(local);
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  }
  return box;
}

std::vector<rt::GameObject*> Subtree(rt::GameObject& root) {
  std::vector<rt::GameObject*> all{&root};
  for (size_t i = 0; i < all.size(); ++i) {
    const rt::Transform& t = all[i]->GetTransform();
    for (int c = 0; c < t.ChildCount(); ++c) all.push_back(&t.GetChild(c).GetGameObject());
  }
  return all;
}

// The first child of `parent` with exactly that name, as the character looks its effects up.
rt::GameObject* FirstChild(const rt::Transform& parent, const std::string& name) {
  for (int c = 0; c < parent.ChildCount(); ++c)
    if (parent.GetChild(c).GetGameObject().Name() == name) return &parent.GetChild(c).GetGameObject();
  return nullptr;
}

// Resource paths of every template under assets/Level.
std::vector<std::string> LevelTemplates() {
  const fs::path assets = SPLITSTRIDE_ASSETS;
  const std::string ext = ".prefab.json";
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(assets / "Level")) {
    const std::string rel = fs::relative(e.path(), assets).generic_string();
    if (e.is_regular_file() && rel.ends_with(ext)) paths.push_back(rel.substr(0, rel.size() - ext.size()));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class ShippedContentTest : public ::testing::Test {
 protected:
  ShippedContentTest() : m_runtime({.assetsDir = SPLITSTRIDE_ASSETS, .adNetwork = false}) {
    game::RegisterGameTypes(m_runtime.Types());
  }

  // Builds the template as a root at its own pose (road pieces start at the origin, facing
  // +Z) and steps one frame; the previous one is removed first.
  rt::GameObject& Place(const std::string& path) {
    if (m_placed) {
      rt::Destroy(*m_placed);
      m_runtime.Step(1.0f / 60);
    }
    rt::TemplatePtr tpl = m_runtime.GetAssets().LoadTemplateOrThrow(path);
    if (!tpl) throw std::runtime_error("no template " + path);
    m_placed = &tpl->Instantiate(m_runtime.GetScene(), nullptr);
    m_runtime.Step(1.0f / 60);
    return *m_placed;
  }

  static bool Ray(const rt::Vector3& from, const rt::Vector3& dir, const char* layer, rt::RaycastHit& hit) {
    return rt::Physics::Raycast(from, dir, 100, rt::Layers::Mask(layer), hit);
  }

  rt::Runtime m_runtime;
  rt::GameObject* m_placed = nullptr;
};

TEST_F(ShippedContentTest, EveryTemplateUnderLevelLoadsAndBuildsCleanly) {
  rt::LogCapture log;
  const std::vector<std::string> paths = LevelTemplates();
  EXPECT_GE(paths.size(), 23u);
  for (const std::string& path : paths) {
    EXPECT_NO_THROW(Place(path)) << path;
  }
  EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());
}

// Curve pieces name their turn on the wall; the side probe reads the angle from the
// seventh character on, and it must be the builder's turn for the type.
TEST_F(ShippedContentTest, RoadPiecesOfferSurfaceWallMeshAndProgressWhereTheGameLooks) {
  struct Case {
    int type;
    float length;
  };
  const Case cases[] = {{0, 4},   {1, 4},   {2, 4},   {3, 4},   {5, 4}, {6, 4},
                        {9, 4},   {100, 4}, {320, 4}, {420, 4}, {325, 1}, {425, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("Road_" + std::to_string(c.type));
    rt::GameObject& piece = Place("Level/Roads/Road_" + std::to_string(c.type));
    const float L = c.length;
    const bool gap = c.type == 9;
    const auto all = Subtree(piece);

    // Ground probe: from above, anywhere on the road, the surface at y = 0.
    rt::RaycastHit hit;
    for (float x : {-1.9f, 0.0f, 1.9f}) {
      for (float z : {0.02f, L / 2, L - 0.02f}) {
        const bool got = Ray({x, 10, z}, {0, -1, 0}, "RoadRay", hit);
        EXPECT_EQ(got, !gap) << "x " << x << " z " << z;
        if (got) {
          EXPECT_NEAR(hit.Point().y, 0, kEps) << "x " << x << " z " << z;
        }
      }
    }

    // Side probe: one wall on "CameraRay", a direct child, its inner face at x = 2.
    std::vector<rt::GameObject*> walls;
    for (rt::GameObject* o : all)
      if (o->Layer() == rt::Layers::NameToIndex("CameraRay") && o->GetComponent<rt::BoxCollider>()) walls.push_back(o);
    ASSERT_EQ(walls.size(), gap ? 0u : 1u);
    if (!gap) {
      EXPECT_EQ(walls[0]->GetTransform().Parent(), &piece.GetTransform());
      for (float y : {-0.5f, 0.05f, 1.5f}) {
        for (float z : {0.02f, L / 2, L - 0.02f}) {
          ASSERT_TRUE(Ray({0, y, z}, {1, 0, 0}, "CameraRay", hit)) << "y " << y << " z " << z;
          EXPECT_NEAR(hit.Point().x, kHalfRoad, kEps);
        }
      }
      const std::string& tag = walls[0]->Tag();
      if (c.type >= 301 && c.type <= 499) {
        EXPECT_EQ(tag.substr(0, 5), c.type < 400 ? "TurnL" : "TurnR");
        EXPECT_FLOAT_EQ(std::stof(tag.substr(6)), static_cast<float>(c.type % 100) / 10);
      } else {
        EXPECT_FALSE(tag.starts_with("Turn")) << tag;
      }
    }

    // The mesh the next piece bends onto: the first child named "road...", with the
    // deformer, its lower rear part below and behind the child's origin.
    std::vector<rt::GameObject*> roads;
    for (int i = 0; i < piece.GetTransform().ChildCount(); ++i) {
      rt::GameObject& child = piece.GetTransform().GetChild(i).GetGameObject();
      if (child.Name().starts_with("road")) roads.push_back(&child);
    }
    const auto deformers = piece.GetComponentsInChildren<game::PitchDeformer>(true);
    if (gap) {
      EXPECT_TRUE(roads.empty());
      EXPECT_TRUE(deformers.empty());
    } else {
      ASSERT_EQ(roads.size(), 1u);
      ASSERT_EQ(deformers.size(), 1u);
      EXPECT_EQ(&deformers[0]->GetGameObject(), roads[0]);
      auto filter = roads[0]->GetComponent<rt::MeshFilter>();
      ASSERT_TRUE(filter && filter->Mesh());
      const auto& v = filter->Mesh()->Positions();
      EXPECT_TRUE(std::any_of(v.begin(), v.end(), [](const rt::Vector3& p) { return p.y < -0.001f && p.z < 0; }));
      float top = -1e9f;
      for (const rt::Vector3& p : v) top = std::max(top, p.y);
      EXPECT_NEAR(top, 0, kEps);
      EXPECT_NEAR(roads[0]->GetTransform().LocalPosition().z, L / 2, kEps);
    }

    // Progress: one block marker on every counted type, none on type 0.
    const auto blockPasses = std::count_if(all.begin(), all.end(), [](rt::GameObject* o) { return o->Tag() == "Block_Pass"; });
    EXPECT_EQ(blockPasses, c.type == 0 ? 0 : 1);

    // Nothing solid stands in the character's way: solids are the wall or lie below y = 0.
    for (auto& collider : piece.GetComponentsInChildren<rt::BoxCollider>(true)) {
      if (collider->IsTrigger()) continue;
      const Box box = WorldBox(*collider);
      if (collider->GetGameObject().Layer() == rt::Layers::NameToIndex("CameraRay")) {
        EXPECT_GE(box.min.x, kHalfRoad - kEps);
      } else {
        EXPECT_LE(box.max.y, kEps) << collider->GetGameObject().Name();
      }
    }
  }
}

TEST_F(ShippedContentTest, StartPlatformCarriesTheCharacterOntoTheFirstPiece) {
  rt::GameObject& start = Place("Level/Roads/Road_Start");
  EXPECT_EQ(start.Name(), "sRoad_0");  // kept by the stage reset under any placement
  rt::RaycastHit hit;
  for (float z : {-11.9f, -6.0f, -0.02f}) {
    ASSERT_TRUE(Ray({0, 10, z}, {0, -1, 0}, "RoadRay", hit)) << z;
    EXPECT_NEAR(hit.Point().y, 0, kEps);
    ASSERT_TRUE(Ray({0, 0.05f, z}, {1, 0, 0}, "CameraRay", hit)) << z;
    EXPECT_NEAR(hit.Point().x, kHalfRoad, kEps);
  }
  EXPECT_TRUE(start.GetComponentsInChildren<game::PitchDeformer>(true).empty());
  for (rt::GameObject* o : Subtree(start)) {
    EXPECT_NE(o->Tag(), "Block_Pass");
    if (o->GetTransform().Parent() == &start.GetTransform()) {
      EXPECT_FALSE(o->Name().starts_with("road")) << o->Name();
    }
  }
}

// The character lights the first child of the volume's parent with the effect's name;
// numbered volumes take the number from the eighth character of their own name on.
TEST_F(ShippedContentTest, EffectsAreInactiveSiblingsNamedForTheirVolumes) {
  const std::map<std::string, std::string> effectOf = {
      {"Barrier_Pass", "shines"}, {"EndLine", "fireworks"}, {"EndPlant", "victory"},
      {"Road_Pass", "shines"},    {"Pillar_Pass", "pillars"}};
  std::map<std::string, int> seen;
  for (const std::string& path : LevelTemplates()) {
    SCOPED_TRACE(path);
    rt::GameObject& root = Place(path);
    std::set<std::string> lit;
    for (rt::GameObject* o : Subtree(root)) {
      auto it = effectOf.find(o->Tag());
      if (it == effectOf.end()) continue;
      ++seen[o->Tag()];
      std::string effect = it->second;
      if (o->Tag() == "Road_Pass" || o->Tag() == "Pillar_Pass") {
        ASSERT_GT(o->Name().size(), 7u) << o->Name();
        effect += std::to_string(std::stoi(o->Name().substr(7)));
      }
      const rt::Transform* parent = o->GetTransform().Parent();
      ASSERT_NE(parent, nullptr) << o->Name();
      rt::GameObject* sibling = FirstChild(*parent, effect);
      ASSERT_NE(sibling, nullptr) << o->Name() << " has no sibling " << effect;
      EXPECT_FALSE(sibling->ActiveSelf()) << effect << " is shown from the start";
      EXPECT_TRUE(lit.insert(effect).second) << "two volumes light " << effect;
    }
  }
  for (const auto& [tag, effect] : effectOf) EXPECT_GT(seen[tag], 0) << "no volume tagged " << tag;
}

TEST_F(ShippedContentTest, TaggedVolumesAreReachedByTheCharactersOwnVolume) {
  const std::set<std::string> reached = {"Block_Pass",   "Barrier_Pass",  "Road_Pass",      "Pillar_Pass",
                                         "EndLine",      "EndPlant",      "Trigger_Gold",   "Trigger_Jump",
                                         "Trigger_Jump2", "Trigger_Reborn"};
  const std::set<std::string> fullWidth = {"Block_Pass", "Barrier_Pass", "Road_Pass",     "Pillar_Pass",
                                           "EndLine",    "EndPlant",     "Trigger_Reborn"};
  for (const std::string& path : LevelTemplates()) {
    SCOPED_TRACE(path);
    rt::GameObject& root = Place(path);
    const bool standsOnRoad = !path.starts_with("Level/Roads/");
    for (auto& collider : root.GetComponentsInChildren<rt::BoxCollider>(true)) {
      const std::string& tag = collider->GetGameObject().Tag();
      // Barriers and triggers stand on the road: volumes only, nothing a probe could hit.
      if (standsOnRoad) {
        EXPECT_TRUE(collider->IsTrigger()) << collider->GetGameObject().Name();
      }
      if (!reached.contains(tag)) continue;
      EXPECT_TRUE(collider->IsTrigger()) << tag;
      const Box box = WorldBox(*collider);
      EXPECT_TRUE(box.OverlapsXY(-kRootHalfWidth, kRootHalfWidth, kRootBottom, kRootTop)) << tag;
      if (fullWidth.contains(tag)) {
        EXPECT_LE(box.min.x, -kHalfRoad + kEps) << tag;
        EXPECT_GE(box.max.x, kHalfRoad - kEps) << tag;
      }
    }
  }
}

// Death and speed-up volumes are met by the feet only: each must meet both feet in one
// state and neither in the other, or holding and releasing would not matter.
TEST_F(ShippedContentTest, FootVolumesAnswerExactlyOneFootState) {
  struct Case {
    const char* path;
    const char* tag;
    bool open;  // the state whose feet reach the volumes
  };
  const Case cases[] = {{"Level/Barrier/Barrier_1", "Trigger_Dead", false},
                        {"Level/Barrier/Barrier_2", "Trigger_Dead", true},
                        {"Level/Trigger/Trigger_5", "Trigger_Dead", false},
                        {"Level/Trigger/Trigger_6", "Trigger_Dead", true},
                        {"Level/Trigger/Trigger_7", "Trigger_Speedup", false},
                        {"Level/Trigger/Trigger_8", "Trigger_Speedup", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rt::GameObject& root = Place(c.path);
    std::vector<Box> boxes;
    for (auto& collider : root.GetComponentsInChildren<rt::BoxCollider>(true)) {
      if (collider->GetGameObject().Tag() != c.tag) continue;
      EXPECT_TRUE(collider->IsTrigger());
      boxes.push_back(WorldBox(*collider));
    }
    ASSERT_FALSE(boxes.empty());
    for (bool open : {false, true}) {
      for (float side : {-1.0f, 1.0f}) {
        const float x = side * (open ? kOpenFootX : kClosedFootX);
        const bool met = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
          return b.OverlapsXY(x - kFootHalf, x + kFootHalf, kFootBottom, kFootTop);
        });
        EXPECT_EQ(met, open == c.open) << (open ? "open" : "closed") << " foot at x " << x;
      }
    }
  }
}

TEST_F(ShippedContentTest, GoldRisesWithItsVolumeAndTheDecorationsMove) {
  rt::GameObject& gold = Place("Level/Trigger/Trigger_1");
  EXPECT_EQ(gold.Name(), "Gold");
  int volumes = 0;
  for (rt::GameObject* o : Subtree(gold)) {
    if (o->Tag() != "Trigger_Gold") continue;
    ++volumes;
    // The character lifts and destroys the volume's parent: that must be the whole piece.
    EXPECT_EQ(o->GetTransform().Parent(), &gold.GetTransform());
  }
  EXPECT_EQ(volumes, 1);
  auto coin = gold.GetComponentInChildren<game::AnimationScript>(true);
  ASSERT_TRUE(coin);
  EXPECT_TRUE(coin->isAnimated && coin->isRotating && coin->isFloating);
  EXPECT_FALSE(coin->GetGameObject().GetComponent<rt::BoxCollider>());

  rt::GameObject& end = Place("Level/Roads/Road_100");
  auto plant = end.GetComponentInChildren<game::AnimationScript>(true);
  ASSERT_TRUE(plant);
  EXPECT_TRUE(plant->isAnimated && plant->isScaling);
}

TEST_F(ShippedContentTest, LevelListNamesOnlyShippedTemplatesAndUsesThemAll) {
  std::ifstream in(fs::path(SPLITSTRIDE_ASSETS) / "config/level.json");
  ASSERT_TRUE(in);
  const nlohmann::json root = nlohmann::json::parse(in);  // throws on a fault
  const nlohmann::json& levels = root.at("levels");
  ASSERT_EQ(levels.size(), 3u);
  std::set<int> types, barriers, triggers;
  rt::Assets& assets = m_runtime.GetAssets();
  for (size_t n = 0; n < levels.size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    const nlohmann::json& level = levels[n];
    EXPECT_TRUE(level.at("deadline").is_number());
    const nlohmann::json& blocks = level.at("blocks");
    ASSERT_TRUE(blocks.is_array() && !blocks.empty());
    EXPECT_EQ(blocks.back().at("type").get<int>(), 100);
    for (const nlohmann::json& block : blocks) {
      ASSERT_TRUE(block.at("type").is_number_integer()) << block;
      const int type = block.at("type").get<int>();
      types.insert(type);
      EXPECT_TRUE(assets.LoadTemplate("Level/Roads/Road_" + std::to_string(type))) << block;
      for (const auto& [key, prefix, used] :
           {std::tuple{"barrier", "Level/Barrier/Barrier_", &barriers}, std::tuple{"trigger", "Level/Trigger/Trigger_", &triggers}}) {
        if (!block.contains(key)) continue;
        for (const nlohmann::json& code : block.at(key)) {
          ASSERT_TRUE(code.is_number_integer()) << block;
          if (code.get<int>() == 0) continue;
          used->insert(code.get<int>());
          EXPECT_TRUE(assets.LoadTemplate(prefix + std::to_string(code.get<int>()))) << block;
        }
      }
    }
  }
  EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 5, 6, 9, 100, 320, 325, 420, 425}));
  EXPECT_EQ(barriers, (std::set<int>{1, 2}));
  EXPECT_EQ(triggers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The real builder on the shipped list: every level reaches its end piece with no
// template missing and no bending message left without a deformer to receive it.
TEST_F(ShippedContentTest, EveryShippedLevelBuildsToItsEndPiece) {
  rt::GameObject& manager = m_runtime.GetScene().CreateObject("GameManager");
  auto& config = manager.AddComponent<game::GameConfig>();
  auto& logic = manager.AddComponent<game::GameLogic>();
  logic.SetEnabled(false);  // the builder only, not the start-up sequence
  rt::GameObject& road = m_runtime.GetScene().CreateObject("RoadRoot");
  road.SetTag("RoadRoot");
  game::StageBuildReport report;
  logic.SetBuildReport(&report);
  config.Init();
  ASSERT_EQ(config.GetLevelCount(), 3);
  for (int n = 1; n <= config.GetLevelCount(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    rt::LogCapture log;
    logic.BuildStage(n);
    EXPECT_TRUE(report.ended);
    EXPECT_TRUE(report.missing.empty());
    EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());
    EXPECT_LT(logic.GetDeadLine(), report.lowest - 5);
    for (int i = road.GetTransform().ChildCount() - 1; i >= 0; --i)
      rt::Destroy(road.GetTransform().GetChild(i).GetGameObject());
    m_runtime.Step(1.0f / 60);
  }
}

TEST_F(ShippedContentTest, EverySoundTheGamePlaysIsShipped) {
  for (const char* name : {"countdown", "start", "jump", "gold", "pass1", "pass2", "pass3", "success", "fail"}) {
    const rt::AudioClip clip = rt::AudioClip::Load(std::string("Audios/Sounds/") + name);
    ASSERT_TRUE(clip) << name;
    EXPECT_EQ(clip.Frequency(), 22050) << name;
    EXPECT_EQ(clip.Channels(), 1) << name;
    EXPECT_GT(clip.Length(), 0.05) << name;
  }
  const rt::AudioClip music = rt::AudioClip::Load("Audios/Musics/bgm");
  ASSERT_TRUE(music);
  EXPECT_NEAR(music.Length(), 8.0, 0.01);  // one loop of four bars
}

}  // namespace
