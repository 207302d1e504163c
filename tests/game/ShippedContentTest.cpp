// The shipped content against what the game relies on: the templates under assets/Level,
// the level list, the sounds, the skins of the shop with their icons, and the shop's sprites.
// Every template is built in a runtime with the game's types and looked at the way the
// character's probes and volumes meet it.

// Sections:
//   helpers and the fixture: Box, EnterLog, Reaction, Skin, ShippedContentTest
//   road pieces: templates under Level, surfaces and walls, volumes, effects, gold
//   the level list: names and use of the templates, the first level's hints, themes
//   the scene and the sounds: the default environment, every played sound
//   the shop's catalogue: required members, unlocks, icons and sprites
//   skins as models: complete models, feet against the volumes, switch times
//   the scene's skin: the first skin worn, the camera framing it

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

#include "GameSteps.h"
#include "VectorMatchers.h"
#include "GameTypes.h"
#include "SceneTestContext.h"
#include "core/GameConfig.h"
#include "core/GameLogic.h"
#include "player/FireControl.h"
#include "player/FootControl.h"
#include "player/MyFollowCamera.h"
#include "player/PitchDeformer.h"
#include "player/PlayerControl.h"
#include "util/ThemeScenery.h"
#include "rt/audio/AudioClip.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Scene.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"
#include "rt/data/Json.h"
#include "rt/data/Template.h"
#include "rt/motion/Animation.h"
#include "rt/physics/Collider.h"
#include "rt/physics/Physics.h"
#include "rt/render/Mesh.h"
#include "rt/render/Particles.h"
#include "rt/render/Render.h"
#include "rt/ui/Sprite.h"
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
// The zones of the foot volumes: middle |x| <= 0.8, sides 1.1 <= |x| <= 2.
constexpr float kMiddleHalf = 0.8f, kSidesInner = 1.1f, kSidesOuter = 2.0f;
constexpr float kDt = 1.0f / 60;
// Every cross-fade of the character's controller, into a transition clip and back.
constexpr float kFade = 0.3f;

// --- helpers and the fixture ---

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

// Skin names of the shop catalogue, tab by tab, in catalogue order.
std::vector<std::string> CatalogueSkins() {
  std::ifstream in(fs::path(SPLITSTRIDE_ASSETS) / "config/shop.json");
  if (!in) return {};
  const nlohmann::json shop = nlohmann::json::parse(in);
  std::vector<std::string> names;
  for (int t = 0; t < shop.at("tabcount").get<int>(); ++t)
    for (const nlohmann::json& skin : shop.at("tab_" + std::to_string(t))) names.push_back(skin.at("name"));
  return names;
}

// Hears every trigger enter of the object it is put on.
class EnterLog : public rt::Component {
  RT_COMPONENT(EnterLog)

 public:
  void OnTriggerEnter(rt::Collider& other) override { tags.push_back(other.Tag()); }
  std::vector<std::string> tags;
};

// Smallest and largest |x| of any part of the feet's boxes.
std::pair<float, float> FeetReach(const std::vector<rt::BoxCollider*>& feet) {
  float inner = 1e9f, outer = 0;
  for (const rt::BoxCollider* foot : feet) {
    const Box b = WorldBox(*foot);
    const bool straddles = b.min.x < 0 && b.max.x > 0;
    inner = std::min(inner, straddles ? 0.0f : std::min(std::abs(b.min.x), std::abs(b.max.x)));
    outer = std::max(outer, std::max(std::abs(b.min.x), std::abs(b.max.x)));
  }
  return {inner, outer};
}

// Smallest and largest distance of a foot's centre from x = 0.
std::pair<float, float> CentreSpread(const std::vector<rt::BoxCollider*>& feet) {
  float lo = 1e9f, hi = 0;
  for (const rt::BoxCollider* foot : feet) {
    const Box b = WorldBox(*foot);
    const float c = std::abs(b.min.x + b.max.x) / 2;
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  return {lo, hi};
}

// Frames from the frame of a press (or release) to the first physics step that sees the
// feet so far: clear of the zone they leave (by a hair more than touching), centred at its far
// edge, and wholly in the new one.
struct Reaction {
  int clear = -1, centred = -1, inside = -1;

  // Notes what the physics step of frame `seen` finds.
  void Note(int seen, const std::vector<rt::BoxCollider*>& feet, bool opening) {
    constexpr float kClearance = 0.01f;
    const auto [inner, outer] = FeetReach(feet);
    const auto [nearest, farthest] = CentreSpread(feet);
    const bool isClear = opening ? inner >= kMiddleHalf + kClearance : outer <= kSidesInner - kClearance;
    const bool isCentred = opening ? nearest >= kSidesInner : farthest <= kMiddleHalf;
    const bool isInside = opening ? inner >= kSidesInner && outer <= kSidesOuter : outer <= kMiddleHalf;
    if (clear < 0 && isClear) clear = seen;
    if (centred < 0 && isCentred) centred = seen;
    if (inside < 0 && isInside) inside = seen;
    // Never off the road nor foot over foot, whatever the blend.
    EXPECT_LE(outer, kSidesOuter) << "frame " << seen;
    EXPECT_GE(inner, 0.05f) << "frame " << seen;
  }
};

// The documented switch times (docs/content.md), in frames.
constexpr Reaction kOpening{8, 10, 12};  // 0.133 s off the middle zone, 0.167 s, 0.2 s
constexpr Reaction kClosing{8, 9, 11};   // 0.133 s off the sides, 0.15 s, 0.183 s

void ExpectReaction(const Reaction& got, const Reaction& want, const char* what) {
  EXPECT_EQ(got.clear, want.clear) << what;
  EXPECT_EQ(got.centred, want.centred) << what;
  EXPECT_EQ(got.inside, want.inside) << what;
}

// A skin model placed the way the character's controller places one: under the model holder
// of a moving body, turned 180 degrees about the vertical.
struct Skin {
  rt::GameObject* root = nullptr;  // the character's root, carrying the body
  rt::GameObject* model = nullptr;
  rt::Animation* animation = nullptr;
  std::vector<rt::BoxCollider*> feet;
};

class ShippedContentTest : public ::testing::Test, public gametest::SceneTestContext {
 protected:
  ShippedContentTest() { m_runtime.GetTypes().Register<EnterLog>(); }

  Skin PlaceSkin(const std::string& name) {
    Skin skin;
    skin.root = &m_runtime.GetScene().CreateObject("Player");
    skin.root->AddComponent<rt::KinematicBody>();
    rt::GameObject& holder = m_runtime.GetScene().CreateObject("followObj", &skin.root->GetTransform());
    rt::TemplatePtr tpl = m_runtime.GetAssets().LoadTemplateOrThrow("Cars/" + name);
    if (!tpl) throw std::runtime_error("no template Cars/" + name);
    skin.model = &tpl->Instantiate(m_runtime.GetScene(), {0, 0, 0}, rt::Math::Euler(0, 180, 0), nullptr);
    skin.model->GetTransform().SetParent(&holder.GetTransform(), true);
    skin.animation = skin.model->GetComponent<rt::Animation>().Get();
    for (auto& foot : skin.model->GetComponentsInChildren<game::FootControl>(true))
      skin.feet.push_back(foot->GetGameObject().GetComponent<rt::BoxCollider>().Get());
    return skin;
  }

  // Plays the clip and steps `seconds`, calling `each` after every frame.
  template <class F>
  void Sample(Skin& skin, const char* clip, float seconds, F each) {
    skin.animation->Play(clip);
    for (float t = 0; t < seconds; t += kDt) {
      m_runtime.Step(kDt);
      each();
    }
  }

  // As the controller switches the feet: from `from` running steadily, a cross-fade into the
  // transition clip in the press frame's after-frame step, and once that clip has stopped a
  // cross-fade into `to` in a later frame's update (called here between the frames, which is
  // the same to the animation step). A pose written at a frame's animation step is what the
  // next frame's physics step sees.
  Reaction Transition(Skin& skin, const char* from, const char* transition, const char* to, bool opening) {
    skin.animation->Play(from);
    for (int i = 0; i < 60; ++i) m_runtime.Step(kDt);
    skin.animation->CrossFade(transition, kFade);
    std::string modeChange = transition;
    Reaction r;
    for (int k = 1; k <= 60; ++k) {
      if (!modeChange.empty() && !skin.animation->IsPlaying(modeChange)) {
        skin.animation->CrossFade(to, kFade);
        modeChange.clear();
      }
      m_runtime.Step(kDt);
      r.Note(k + 1, skin.feet, opening);
    }
    EXPECT_FALSE(skin.animation->IsPlaying(transition));
    EXPECT_TRUE(skin.animation->IsPlaying(to));
    EXPECT_NEAR(skin.animation->Weight(to), 1, kEps);
    return r;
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

  rt::GameObject* m_placed = nullptr;
};

// --- road pieces ---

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
  const Case cases[] = {{0, 4},   {1, 4},   {2, 4},   {3, 4},   {5, 4},   {6, 4},   {9, 4},
                        {10, 4},  {11, 4},  {100, 4}, {320, 4}, {420, 4}, {325, 1}, {425, 1}};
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

// The painted pieces are the plain straight with a picture of their own on the road: the same
// objects at the same places, only the road's texture differs, and it is shipped.
TEST_F(ShippedContentTest, PaintedPiecesAreThePlainStraightWithTheirOwnPicture) {
  const auto layout = [&](int type) {
    std::vector<std::tuple<std::string, std::string, rt::Vector3>> objects;
    for (rt::GameObject* o : Subtree(Place("Level/Roads/Road_" + std::to_string(type))))
      if (o->GetTransform().Parent()) objects.emplace_back(o->Name(), o->Tag(), o->GetTransform().LocalPosition());
    return objects;
  };
  const auto texture = [&](int type) {
    rt::GameObject& piece = Place("Level/Roads/Road_" + std::to_string(type));
    auto renderer = piece.GetTransform().Find("road")->GetGameObject().GetComponent<rt::MeshRenderer>();
    return renderer ? renderer->texture : std::string();
  };
  const auto plain = layout(1);
  std::set<std::string> pictures = {texture(1)};
  for (int type : {10, 11}) {
    SCOPED_TRACE("Road_" + std::to_string(type));
    EXPECT_EQ(layout(type), plain);
    const std::string picture = texture(type);
    EXPECT_TRUE(pictures.insert(picture).second) << picture;
    EXPECT_TRUE(fs::exists(fs::path(SPLITSTRIDE_ASSETS) / (picture + ".png"))) << picture;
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

// --- the level list ---

TEST_F(ShippedContentTest, LevelListNamesOnlyShippedTemplatesAndUsesThemAll) {
  std::ifstream in(fs::path(SPLITSTRIDE_ASSETS) / "config/level.json");
  ASSERT_TRUE(in);
  const nlohmann::json root = nlohmann::json::parse(in);  // throws on a fault
  const nlohmann::json& levels = root.at("levels");
  ASSERT_EQ(levels.size(), 20u);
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
  EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 5, 6, 9, 10, 11, 100, 320, 325, 420, 425}));
  EXPECT_EQ(barriers, (std::set<int>{1, 2}));
  EXPECT_EQ(triggers, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The first level teaches without words: the piece that says HOLD comes right before the
// first middle obstacle, the one that says LET GO right before the first pair at the sides,
// and the first danger comes after a calm stretch.
TEST_F(ShippedContentTest, TheFirstLevelPaintsWhatToDoRightBeforeEachNewDanger) {
  std::ifstream in(fs::path(SPLITSTRIDE_ASSETS) / "config/level.json");
  ASSERT_TRUE(in);
  const nlohmann::json blocks = nlohmann::json::parse(in).at("levels").at(0).at("blocks");
  const auto has = [&](const nlohmann::json& block, const char* key, std::set<int> codes) {
    if (!block.contains(key)) return false;
    for (const nlohmann::json& code : block.at(key))
      if (codes.contains(code.get<int>())) return true;
    return false;
  };
  const auto first = [&](auto&& pred) {
    for (size_t i = 0; i < blocks.size(); ++i)
      if (pred(blocks[i])) return static_cast<int>(i);
    return -1;
  };
  const int middle = first([&](const nlohmann::json& b) { return has(b, "barrier", {1}) || has(b, "trigger", {5}); });
  const int sides = first([&](const nlohmann::json& b) { return has(b, "barrier", {2}) || has(b, "trigger", {6}); });
  ASSERT_GT(middle, 0);
  ASSERT_GT(sides, 0);
  EXPECT_EQ(blocks[middle - 1].at("type").get<int>(), 10);
  EXPECT_EQ(blocks[sides - 1].at("type").get<int>(), 11);
  EXPECT_GE(middle, 6) << "a calm stretch first";
  EXPECT_EQ(first([](const nlohmann::json& b) { return b.at("type").get<int>() == 10; }), middle - 1);
  EXPECT_EQ(first([](const nlohmann::json& b) { return b.at("type").get<int>() == 11; }), sides - 1);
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
  ASSERT_EQ(config.GetLevelCount(), 20);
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

// Each level is dressed in a theme of its own: one sky and ground above the scene's default,
// and scenery that stays off the road, has nothing to collide with and leaves the game's
// random source alone.
TEST_F(ShippedContentTest, EveryShippedLevelIsDressedInAThemeThatOnlyLooks) {
  rt::GameObject& manager = m_runtime.GetScene().CreateObject("GameManager");
  auto& config = manager.AddComponent<game::GameConfig>();
  auto& logic = manager.AddComponent<game::GameLogic>();
  logic.SetEnabled(false);
  rt::GameObject& road = m_runtime.GetScene().CreateObject("RoadRoot");
  road.SetTag("RoadRoot");
  config.Init();
  std::set<std::string> themes, grounds;
  std::string previous;
  for (int n = 1; n <= config.GetLevelCount(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const std::string name = config.GetLevelTheme(n);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name, previous) << "successive stages look different";
    previous = name;
    themes.insert(name);
    rt::LogCapture log;
    rt::Random::Seed(7);
    logic.BuildStage(n);
    m_runtime.Step(1.0f / 60);  // the scenery's start step
    const float drawn = rt::Random::Range(0.0f, 1.0f);
    rt::Random::Seed(7);
    EXPECT_EQ(drawn, rt::Random::Range(0.0f, 1.0f)) << "the scenery drew from the game's random source";
    EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());

    ASSERT_GT(road.GetTransform().ChildCount(), 0);
    rt::GameObject& theme = road.GetTransform().GetChild(0).GetGameObject();
    EXPECT_EQ(theme.Name(), "Theme_" + name);
    EXPECT_THAT(theme.GetTransform().Position(), Near3(rt::Vector3(0, 0, 0)));
    const auto environments = theme.GetComponentsInChildren<rt::Environment>(true);
    ASSERT_EQ(environments.size(), 1u);
    EXPECT_EQ(environments[0]->priority, 1);
    EXPECT_LT(environments[0]->groundHeight, logic.GetDeadLine()) << "the ground shows below where a fall ends";
    grounds.insert(environments[0]->groundStyle);
    EXPECT_TRUE(theme.GetComponentsInChildren<rt::Collider>(true).empty());

    // The road's centre line: each piece from its start 4 on (the short curves overlap).
    std::vector<std::pair<rt::Vector3, rt::Vector3>> line;
    for (int i = 1; i < road.GetTransform().ChildCount(); ++i) {
      const rt::Transform& piece = road.GetTransform().GetChild(i);
      line.emplace_back(piece.Position(), piece.Position() + piece.Forward() * 4.0f);
    }
    const auto distance = [&](const rt::Vector3& p) {
      float best = 1e9f;
      for (const auto& [a, b] : line) {
        const rt::Vector2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
        const float t = std::clamp(glm::dot(ap, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        best = std::min(best, glm::length(ap - ab * t));
      }
      return best;
    };
    int props = 0;
    for (auto& scenery : theme.GetComponentsInChildren<game::ThemeScenery>(true)) {
      props += scenery->Placed();
      EXPECT_LE(scenery->Placed(), scenery->maxCount);
      const rt::Transform& holder = scenery->GetTransform();
      for (int c = 0; c < holder.ChildCount(); ++c) {
        // Every mesh of a prop, by its bounding sphere: clear of the road's full width.
        for (auto& filter : holder.GetChild(c).GetGameObject().GetComponentsInChildren<rt::MeshFilter>(true)) {
          const rt::Transform& t = filter->GetTransform();
          const rt::Vector3 extent = filter->size * t.LossyScale();
          const float radius = 0.5f * std::max({extent.x, extent.y, extent.z});
          EXPECT_GT(distance(t.Position()) - radius, kHalfRoad) << filter->GetGameObject().Name();
        }
      }
    }
    EXPECT_GT(props, 5);
    EXPECT_LE(props, 60) << "a bounded count, so a frame's cost stays low";

    for (int i = road.GetTransform().ChildCount() - 1; i >= 0; --i)
      rt::Destroy(road.GetTransform().GetChild(i).GetGameObject());
    m_runtime.Step(1.0f / 60);
  }
  EXPECT_GE(themes.size(), 7u);
  EXPECT_EQ(grounds.size(), 3u);
}

// --- the scene and the sounds ---

TEST_F(ShippedContentTest, TheSceneHasADefaultEnvironmentUnderTheThemes) {
  m_runtime.LoadScene("scenes/main");
  auto env = rt::GameObject::Find("Environment");
  ASSERT_TRUE(env);
  EXPECT_EQ(env->GetTransform().Parent(), nullptr);
  auto component = env->GetComponent<rt::Environment>();
  ASSERT_TRUE(component);
  EXPECT_EQ(component->priority, 0);
  EXPECT_NE(component->groundStyle, "none");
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

// --- the shop's catalogue ---

// The catalogue as the shop reads it: every member looked up by name, no defaults.
TEST_F(ShippedContentTest, TheShopCatalogueHasEveryRequiredMemberOfEverySkin) {
  const auto text = m_runtime.GetAssets().LoadText("config/shop");
  ASSERT_TRUE(text);
  const rt::JsonDoc shop = rt::JsonDoc::Parse(*text);  // throws on a fault
  const int tabs = shop["tabcount"].ToInt32();
  ASSERT_GE(tabs, 1);
  std::set<std::string> names;
  for (int t = 0; t < tabs; ++t) {
    SCOPED_TRACE("tab " + std::to_string(t));
    const rt::JsonDoc tab = shop["tab_" + std::to_string(t)];
    ASSERT_TRUE(tab.IsArray());
    ASSERT_GE(tab.Count(), 1u);
    for (size_t i = 0; i < tab.Count(); ++i) {
      const rt::JsonDoc skin = tab.At(i);
      const std::string name = skin["name"].ToString();
      EXPECT_FALSE(skin["icon"].ToString().empty()) << name;
      const int atype = skin["atype"].ToInt32();
      const int avalue = skin["avalue"].ToInt32();
      EXPECT_TRUE(names.insert(name).second) << "two entries for " << name;
      if (atype == 1 || atype == 2) {
        EXPECT_GE(avalue, 0) << name;
      }
      if (atype == 2) {
        EXPECT_GE(avalue, 1) << name;
      }
    }
  }
  // Two looks at least, and one of them bought with gold.
  EXPECT_GE(names.size(), 2u);
  EXPECT_EQ(shop["tab_0"].At(1)["atype"].ToInt32(), 1);
}

// What the shop offers: a way into every unlock from the first stage on, and the skins that
// saved records name by index still at their index.
TEST_F(ShippedContentTest, TheCatalogueOffersEveryKindOfUnlockAndKeepsTheSavedIndexes) {
  const nlohmann::json shop = nlohmann::json::parse(*m_runtime.GetAssets().LoadText("config/shop"));
  ASSERT_EQ(shop.at("tabcount"), 2);
  const nlohmann::json& body = shop.at("tab_0");
  const nlohmann::json& more = shop.at("tab_1");
  EXPECT_EQ(body.size(), 7u);
  EXPECT_EQ(more.size(), 4u);
  // Stored records say tab_0 = 1 for Robo and count videos towards Ninja at index 2.
  const std::pair<const char*, int> kept[] = {{"Sprinter", 1}, {"Robo", 1}, {"Ninja", 2}};
  for (size_t i = 0; i < std::size(kept); ++i) {
    EXPECT_EQ(body.at(i).at("name"), kept[i].first) << i;
    EXPECT_EQ(body.at(i).at("atype"), kept[i].second) << i;
  }
  EXPECT_EQ(body.at(0).at("avalue"), 0);  // owned by the default record anyway
  EXPECT_EQ(more.at(0).at("atype"), 3) << "the first of a tab is every player's: not sold";

  // Per tab: gold prices and video counts of what is sold, past the first entry.
  struct Offer {
    std::multiset<int> gold, videos;
  };
  const auto offers = [](const nlohmann::json& tab) {
    Offer o;
    for (size_t i = 1; i < tab.size(); ++i) {
      const int atype = tab.at(i).at("atype"), avalue = tab.at(i).at("avalue");
      if (atype == 1) o.gold.insert(avalue);
      if (atype == 2) o.videos.insert(avalue);
    }
    return o;
  };
  const Offer b = offers(body), m = offers(more);
  // Stage 1 pays 11 gold: one skin is bought after it, the others take longer.
  ASSERT_FALSE(b.gold.empty());
  EXPECT_LE(*b.gold.begin(), 11);
  EXPECT_GT(*b.gold.rbegin(), 11);
  EXPECT_EQ(b.gold.size(), 4u);
  EXPECT_EQ(b.gold.count(*b.gold.begin()), 1u) << "one cheapest skin";
  ASSERT_FALSE(b.videos.empty());
  EXPECT_EQ(*b.videos.begin(), 1) << "one video unlocks something";
  EXPECT_TRUE(b.videos.contains(3));  // Ninja's, which saved counts go towards
  EXPECT_EQ(m.gold.size(), 1u);
  EXPECT_EQ(m.videos.size(), 1u);
  EXPECT_TRUE(std::all_of(m.gold.begin(), m.gold.end(), [&](int p) { return p > *b.gold.rbegin(); }))
      << "the second tab's gold skin is the dearest";
}

// Every skin's icon, and nothing else, under Icons/; the six sprites of the cells, at the
// sizes they are drawn for.
TEST_F(ShippedContentTest, EverySkinHasItsIconAndTheShopsSpritesAreShipped) {
  const nlohmann::json shop = nlohmann::json::parse(*m_runtime.GetAssets().LoadText("config/shop"));
  std::set<std::string> icons;
  for (int t = 0; t < shop.at("tabcount").get<int>(); ++t)
    for (const nlohmann::json& skin : shop.at("tab_" + std::to_string(t))) icons.insert(skin.at("icon"));
  std::set<std::string> shipped;
  for (const auto& e : fs::directory_iterator(fs::path(SPLITSTRIDE_ASSETS) / "Icons"))
    shipped.insert(e.path().filename().string());
  std::set<std::string> wanted;
  for (const std::string& icon : icons) wanted.insert(icon + ".png");
  EXPECT_EQ(shipped, wanted) << "icons without a skin, or skins without an icon";

  struct Want {
    std::string path;
    int width, height;
  };
  std::vector<Want> sprites = {{"UI/Shop_Gold", 160, 160},   {"UI/Movie_ICON", 96, 96},
                               {"UI/Font/Use", 240, 80},     {"UI/Font/Unlock", 240, 80},
                               {"UI/Show_choice", 240, 300}, {"UI/Show_Nochoice", 240, 300}};
  for (const std::string& icon : icons) sprites.push_back({"Icons/" + icon, 256, 256});
  rt::LogCapture log;
  for (const Want& want : sprites) {
    const rt::Sprite sprite = rt::Sprites::Load(want.path);
    ASSERT_TRUE(sprite) << want.path;
    EXPECT_EQ(sprite.Width(), want.width) << want.path;
    EXPECT_EQ(sprite.Height(), want.height) << want.path;
  }
  EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());
}

// --- skins as models ---

// What the character's controller and its feet and fires find on a model.
TEST_F(ShippedContentTest, EverySkinOfTheCatalogueIsACompleteModel) {
  const std::vector<std::string> skins = CatalogueSkins();
  ASSERT_GE(skins.size(), 2u);
  std::set<std::vector<std::string>> looks;
  for (const std::string& name : skins) {
    SCOPED_TRACE(name);
    rt::LogCapture log;
    rt::TemplatePtr tpl = m_runtime.GetAssets().LoadTemplateOrThrow("Cars/" + name);
    ASSERT_TRUE(tpl);
    EXPECT_LE(tpl->NodeCount(), 25u);
    Skin skin = PlaceSkin(name);
    EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());  // the clips load too

    // On the model's own object: the controller does not search below it.
    ASSERT_NE(skin.animation, nullptr);
    EXPECT_TRUE(skin.model->GetComponent<rt::SkinnedMeshRenderer>());
    for (const char* clip : {"idle", "run", "run2", "goup", "godown", "damp", "damp2", "win", "die"})
      EXPECT_TRUE(skin.animation->HasClip(clip)) << clip;

    ASSERT_EQ(skin.feet.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      rt::BoxCollider* foot = skin.feet[k];
      ASSERT_NE(foot, nullptr) << "a foot without its volume";
      EXPECT_EQ(foot->GetGameObject().Name(), k == 0 ? "FootL" : "FootR");
      EXPECT_TRUE(foot->IsTrigger());
      EXPECT_THAT(foot->Size(), testing::Eq(rt::Vector3(0.3f, 0.3f, 0.3f)));
    }
    for (const char* fireName : {"fire_L", "fire_R"}) {
      rt::GameObject* fire = nullptr;
      for (rt::GameObject* o : Subtree(*skin.model))
        if (o->Name() == fireName) {
          EXPECT_EQ(fire, nullptr) << "two " << fireName;
          fire = o;
        }
      ASSERT_NE(fire, nullptr) << fireName;
      EXPECT_TRUE(fire->GetComponent<game::FireControl>()) << fireName;
      // Active in the model, or its FireControl would never start and take its slot.
      EXPECT_TRUE(fire->ActiveSelf()) << fireName;
      const auto bursts = fire->GetComponentsInChildren<rt::ParticleBurst>(true);
      ASSERT_FALSE(bursts.empty()) << fireName;
      for (const auto& burst : bursts) EXPECT_TRUE(burst->loop) << fireName;
    }

    // Looks differ: the colours of the model's parts, in tree order.
    std::vector<std::string> colours;
    for (const auto& r : skin.model->GetComponentsInChildren<rt::MeshRenderer>(true))
      colours.push_back(testing::PrintToString(std::vector<float>{r->color.r, r->color.g, r->color.b}));
    EXPECT_TRUE(looks.insert(colours).second) << "looks like an earlier skin";
    rt::Destroy(*skin.root);
    m_runtime.Step(kDt);
  }
}

// The feet in every looping or landing pose against the shipped middle and side volumes:
// closed poses meet the middle ones and miss the sides by a margin, open poses the reverse.
TEST_F(ShippedContentTest, EverySkinsFeetMeetTheVolumesOfTheirFootStateOnly) {
  rt::LogCapture quiet;  // no character controller here: its feet and fires say so
  struct Volumes {
    std::vector<Box> boxes;
    bool open;  // the foot state that meets them
  };
  std::vector<Volumes> volumes;
  for (const auto& [path, tag, open] : {std::tuple{"Level/Barrier/Barrier_1", "Trigger_Dead", false},
                                        std::tuple{"Level/Barrier/Barrier_2", "Trigger_Dead", true},
                                        std::tuple{"Level/Trigger/Trigger_5", "Trigger_Dead", false},
                                        std::tuple{"Level/Trigger/Trigger_6", "Trigger_Dead", true},
                                        std::tuple{"Level/Trigger/Trigger_7", "Trigger_Speedup", false},
                                        std::tuple{"Level/Trigger/Trigger_8", "Trigger_Speedup", true}}) {
    rt::GameObject& root = Place(path);
    Volumes v{{}, open};
    for (auto& collider : root.GetComponentsInChildren<rt::BoxCollider>(true)) {
      if (collider->GetGameObject().Tag() != tag) continue;
      Box b = WorldBox(*collider);
      b.min.z = -1e9f;  // the foot's depth does not matter: the character runs through
      b.max.z = 1e9f;
      v.boxes.push_back(b);
    }
    ASSERT_FALSE(v.boxes.empty()) << path;
    volumes.push_back(v);
  }
  rt::Destroy(*m_placed);
  m_placed = nullptr;
  const auto meets = [](const Box& foot, const std::vector<Box>& boxes, float grow) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
      return b.OverlapsXY(foot.min.x - grow, foot.max.x + grow, foot.min.y, foot.max.y);
    });
  };
  struct Pose {
    const char* clip;
    float seconds;  // a whole loop, or the whole once-clip
    bool open;
  };
  const Pose poses[] = {{"idle", 1.6f, false}, {"run", 0.5f, false}, {"damp", 0.3f, false},
                        {"run2", 0.5f, true},  {"damp2", 0.3f, true}};
  for (const std::string& name : CatalogueSkins()) {
    Skin skin = PlaceSkin(name);
    ASSERT_EQ(skin.feet.size(), 2u) << name;
    for (const Pose& pose : poses) {
      SCOPED_TRACE(name + " " + pose.clip);
      int frame = 0;
      Sample(skin, pose.clip, pose.seconds + 2 * kDt, [&] {
        ++frame;
        for (rt::BoxCollider* foot : skin.feet) {
          const Box b = WorldBox(*foot);
          EXPECT_GE(b.min.y, 0.0f) << "frame " << frame;
          for (const Volumes& v : volumes) {
            if (v.open == pose.open) {
              EXPECT_TRUE(meets(b, v.boxes, -0.05f)) << "frame " << frame << " foot x " << b.min.x << ".." << b.max.x;
            } else {
              EXPECT_FALSE(meets(b, v.boxes, 0.1f)) << "frame " << frame << " foot x " << b.min.x << ".." << b.max.x;
            }
          }
        }
      });
    }
    rt::Destroy(*skin.root);
    m_runtime.Step(kDt);
  }
}

// The feet are part of the character's body: their volumes raise enters against the road's
// static volumes while the model runs through a real barrier.
TEST_F(ShippedContentTest, AModelsFeetEnterTheBarrierVolumesOfTheirFootState) {
  rt::LogCapture quiet;  // no character controller here: its feet and fires say so
  struct Case {
    const char* barrier;
    const char* clip;
    bool dies;
  };
  const Case cases[] = {{"Level/Barrier/Barrier_1", "run", true},
                        {"Level/Barrier/Barrier_1", "run2", false},
                        {"Level/Barrier/Barrier_2", "run", false},
                        {"Level/Barrier/Barrier_2", "run2", true}};
  const std::string name = CatalogueSkins().at(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.barrier) + " " + c.clip);
    Place(c.barrier);
    Skin skin = PlaceSkin(name);
    skin.root->GetTransform().SetPosition({0, 0, -3});
    std::vector<EnterLog*> ears;
    for (rt::BoxCollider* foot : skin.feet) ears.push_back(&foot->GetGameObject().AddComponent<EnterLog>());
    skin.animation->Play(c.clip);
    for (float t = 0; t < 1.2f; t += kDt) {
      skin.root->GetTransform().Translate({0, 0, 7 * kDt}, rt::Space::World);
      m_runtime.Step(kDt);
    }
    ASSERT_GT(skin.root->GetTransform().Position().z, 4.0f);
    for (EnterLog* ear : ears) {
      EXPECT_EQ(std::count(ear->tags.begin(), ear->tags.end(), "Trigger_Dead"), c.dies ? 1 : 0)
          << testing::PrintToString(ear->tags);
      EXPECT_EQ(std::count(ear->tags.begin(), ear->tags.end(), "Barrier_Pass"), 1);
    }
    rt::Destroy(*skin.root);
    m_runtime.Step(kDt);
  }
}

// The times the player has between press (or release) and the feet being where they must be;
// docs/content.md and the built-in player use them. Frames at 60 per second, the controller's
// switching played by hand on every skin.
TEST_F(ShippedContentTest, TheFeetSwitchZonesWithinTheDocumentedReactionTimes) {
  rt::LogCapture quiet;  // no character controller here: its feet and fires say so
  for (const std::string& name : CatalogueSkins()) {
    SCOPED_TRACE(name);
    Skin skin = PlaceSkin(name);
    ExpectReaction(Transition(skin, "run", "goup", "run2", true), kOpening, "opening");
    const auto [openNear, openFar] = CentreSpread(skin.feet);
    EXPECT_NEAR(openNear, kOpenFootX, 0.02f);
    EXPECT_NEAR(openFar, kOpenFootX, 0.02f);

    ExpectReaction(Transition(skin, "run2", "godown", "run", false), kClosing, "closing");
    const auto [closedNear, closedFar] = CentreSpread(skin.feet);
    EXPECT_NEAR(closedNear, kClosedFootX, 0.02f);
    EXPECT_NEAR(closedFar, kClosedFootX, 0.02f);
    rt::Destroy(*skin.root);
    m_runtime.Step(kDt);
  }
}

// The same times with the shipped controller and the scene's model, held and released by
// the pointer on a plain road.
TEST_F(ShippedContentTest, TheControllerSwitchesTheScenesFeetInTheDocumentedTimes) {
  rt::LogCapture log;
  m_runtime.LoadScene("scenes/main");
  m_runtime.Step(kDt);
  std::string blocks;
  for (int i = 0; i < 12; ++i) blocks += R"({"type": 1},)";
  game::GameConfig::Instance()->InitFromText(R"({"levels": [{"deadline": -10, "blocks": [)" + blocks +
                                             R"({"type": 100}]}]})");
  StepCalling([] { game::GameLogic::Instance()->StartGame(false); });
  m_runtime.Step(kDt);
  StepCalling([] { game::PlayerControl::Instance()->Go(); });
  for (int i = 0; i < 30; ++i) m_runtime.Step(kDt);
  game::PlayerControl& player = *game::PlayerControl::Instance();
  ASSERT_TRUE(player.IsRunning());
  std::vector<rt::BoxCollider*> feet;
  for (auto& foot : player.GetGameObject().GetComponentsInChildren<game::FootControl>())
    feet.push_back(foot->GetGameObject().GetComponent<rt::BoxCollider>().Get());
  ASSERT_EQ(feet.size(), 2u);

  for (const bool opening : {true, false}) {
    if (opening) {
      m_runtime.GetInput().QueueDown();
    } else {
      m_runtime.GetInput().QueueUp();
    }
    m_runtime.Step(kDt);  // the frame of the press or release
    ASSERT_EQ(player.IsFootOpen(), opening);
    Reaction r;
    for (int k = 1; k <= 40; ++k) {
      m_runtime.Step(kDt);
      r.Note(k + 1, feet, opening);
    }
    ExpectReaction(r, opening ? kOpening : kClosing, opening ? "opening" : "closing");
  }
  EXPECT_TRUE(player.IsRunning());
  EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());
}

// --- the scene's skin ---

// The shipped scene holds the catalogue's first skin, which a fresh save keeps on, and the
// camera frames the character with its feet open once it has eased in.
TEST_F(ShippedContentTest, TheSceneWearsTheFirstSkinAndTheCameraFramesIt) {
  rt::LogCapture log;
  m_runtime.LoadScene("scenes/main");
  for (int i = 0; i < 180; ++i) m_runtime.Step(kDt);
  auto player = game::PlayerControl::Instance();
  ASSERT_TRUE(player);
  ASSERT_TRUE(player->followObj);
  const rt::Transform& holder = player->followObj->GetTransform();
  ASSERT_GE(holder.ChildCount(), 1);
  rt::GameObject& model = holder.GetChild(0).GetGameObject();
  rt::TemplatePtr first = m_runtime.GetAssets().LoadTemplate("Cars/" + CatalogueSkins().at(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(model.Name(), first->RootName());
  EXPECT_TRUE(model.GetComponent<rt::Animation>());
  // Turned to face the run.
  EXPECT_NEAR(glm::dot(model.GetTransform().Forward(), player->GetTransform().Forward()), -1, kEps);
  // Its fires took the speed-up slots, and are off until a speed-up.
  ASSERT_EQ(player->speedFire.size(), 2u);
  for (size_t slot = 0; slot < 2; ++slot) {
    ASSERT_TRUE(player->speedFire[slot]) << slot;
    EXPECT_EQ(player->speedFire[slot]->Name(), slot == 0 ? "fire_L" : "fire_R");
    EXPECT_TRUE(player->speedFire[slot]->GetTransform().IsChildOf(model.GetTransform()));
    EXPECT_FALSE(player->speedFire[slot]->ActiveSelf());
  }
  ASSERT_TRUE(player->speedLine);
  EXPECT_FALSE(player->speedLine->ActiveSelf());
  EXPECT_FALSE(player->speedLine->GetComponentsInChildren<rt::ParticleBurst>(true).empty());
  for (const char* trail : {"TrailL", "TrailR"}) {
    auto obj = rt::GameObject::Find(trail);
    ASSERT_TRUE(obj) << trail;
    EXPECT_NEAR(obj->GetTransform().LocalPosition().y, (kFootBottom + kFootTop) / 2, 0.1f) << trail;
  }

  auto camera = rt::GameObject::Find("Main Camera");
  ASSERT_TRUE(camera);
  auto lens = camera->GetComponent<rt::Camera>();
  ASSERT_TRUE(lens);
  const rt::Transform& view = camera->GetTransform();
  const float tanV = std::tan(lens->fieldOfView * rt::Math::kDeg2Rad / 2);
  const float tanH = tanV * 1080.0f / 1920.0f;  // a phone held upright
  const rt::Transform& root = player->GetTransform();
  const rt::Vector3 base = root.Position();
  const rt::Vector3 points[] = {base + root.Up() * kRootTop, base - root.Right() * (kOpenFootX + kFootHalf),
                                base + root.Right() * (kOpenFootX + kFootHalf), base + root.Forward() * 8.0f};
  for (const rt::Vector3& p : points) {
    const rt::Vector3 v = p - view.Position();
    const float depth = glm::dot(v, view.Forward());
    ASSERT_GT(depth, 1.0f);
    EXPECT_LT(std::abs(glm::dot(v, view.Right()) / depth), 0.95f * tanH) << "point " << testing::PrintToString(p);
    EXPECT_LT(std::abs(glm::dot(v, view.Up()) / depth), 0.95f * tanV) << "point " << testing::PrintToString(p);
  }
  EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());
}

}  // namespace
