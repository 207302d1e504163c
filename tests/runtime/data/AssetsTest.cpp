// Resources by path below the assets folder: found, cached, or none.

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/data/Assets.h"

namespace {
namespace fs = std::filesystem;

class AssetsTest : public ::testing::Test {
 protected:
  AssetsTest() { m_runtime = std::make_unique<rt::Runtime>(rt::RuntimeOptions{.assetsDir = m_dir}); }
  void Write(const std::string& rel, const std::string& bytes) { m_tmp.Write(rel, bytes); }
  rt::Assets& Assets() { return m_runtime->GetAssets(); }

  testsupport::TempDir m_tmp{"assets"};  // outlives the runtime
  fs::path m_dir = m_tmp.Path();
  std::unique_ptr<rt::Runtime> m_runtime;
};

TEST_F(AssetsTest, TextByPathIsReadOnceAndCached) {
  ASSERT_FALSE(m_dir.empty());
  Write("config/level.json", "\xEF\xBB\xBF{\"a\":1}");
  EXPECT_EQ(Assets().LoadText("config/level"), "{\"a\":1}") << "the byte-order mark is dropped";
  Write("config/level.json", "changed");
  EXPECT_EQ(Assets().LoadText("config/level"), "{\"a\":1}") << "cached";
  Assets().ClearCache();
  EXPECT_EQ(Assets().LoadText("config/level"), "changed");

  EXPECT_EQ(Assets().LoadText("config/shop"), std::nullopt);
  Write("config/shop.json", "[]");
  EXPECT_EQ(Assets().LoadText("config/shop"), "[]") << "a missing file is not cached as missing";

  Write("outside.json", "x");
  for (const char* path : {"../outside", "config/../../outside", "/etc/passwd", ""})
    EXPECT_EQ(Assets().LoadText(path), std::nullopt) << path;
  EXPECT_EQ(Assets().LoadText("config/../outside"), "x") << "a path that stays inside is fine";
}

TEST_F(AssetsTest, FilesAreReadWholeByteForByte) {
  ASSERT_FALSE(m_dir.empty());
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i % 256);  // NULs too
  Write("a/big.bin", big);
  Write("a/empty.bin", "");
  EXPECT_EQ(Assets().ReadFile("a/big.bin"), big);
  EXPECT_EQ(Assets().ReadFile("a/empty.bin"), "");
  EXPECT_EQ(Assets().ReadFile("a/missing.bin"), std::nullopt);
  EXPECT_EQ(Assets().ReadFile("a"), std::nullopt) << "a folder is no file";
  EXPECT_EQ(rt::Assets::ReadWholeFile(m_dir / "a/big.bin"), big);
}

TEST_F(AssetsTest, RefusedTemplateIsLoggedOnceAndAnswersNone) {
  ASSERT_FALSE(m_dir.empty());
  Write("Level/Bad.prefab.json", "{ not json");
  rt::LogCapture log;
  EXPECT_EQ(Assets().LoadTemplate("Level/Bad"), nullptr);
  EXPECT_EQ(Assets().LoadTemplate("Level/Bad"), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("Level/Bad.prefab.json"));
  EXPECT_THROW(Assets().LoadTemplateOrThrow("Level/Bad"), rt::TemplateError);

  EXPECT_EQ(Assets().LoadTemplate("Level/Missing"), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1) << "a missing template is none, without a line";
}

// The scene's files read ahead give exactly what reading them at load gives: a file changed
// since is read anew, and a refusal keeps its wording.
TEST_F(AssetsTest, ASceneReadAheadGivesWhatTheFilesSayAtLoad) {
  ASSERT_FALSE(m_dir.empty());
  Write("scenes/s.scene.json",
        R"({"objects": [{"name": "Road", "children": [{"template": "Parts/Road"}]}, {"template": "Parts/Car"}]})");
  Write("Parts/Road.prefab.json", R"({"name": "Road", "children": [{"template": "Parts/Sign"}]})");
  Write("Parts/Sign.prefab.json", R"({"name": "Sign"})");
  Write("Parts/Car.prefab.json", R"({"name": "Car"})");
  auto names = [](const std::vector<rt::GameObject*>& roots) {
    std::vector<std::string> out;
    for (rt::GameObject* root : roots) {
      out.push_back(root->Name());
      rt::Transform& t = root->GetTransform();
      for (int i = 0; i < t.ChildCount(); ++i) {
        rt::Transform& child = t.GetChild(i);
        out.push_back(child.GetGameObject().Name());
        for (int k = 0; k < child.ChildCount(); ++k) out.push_back(child.GetChild(k).GetGameObject().Name());
      }
    }
    return out;
  };
  const std::vector<std::string> expected{"Road", "Road", "Sign", "NewCar"};

  auto ahead = std::make_unique<rt::SceneReadAhead>(m_dir, "scenes/s");
  EXPECT_EQ(ahead->Take("Parts/Unnamed.prefab.json", ""), nullptr) << "waits for the worker; not one of its files";
  Write("Parts/Car.prefab.json", R"({"name": "NewCar"})");  // after the worker read it
  Assets().Adopt(std::move(ahead));
  EXPECT_EQ(names(m_runtime->LoadScene("scenes/s")), expected);

  // A refusal read ahead is worded as one read at load.
  for (const char* sign : {R"({"name": "Sign", "position": [0, "up", 0]})", "{ not json"}) {
    SCOPED_TRACE(sign);
    Write("Parts/Sign.prefab.json", sign);
    std::string at_load;
    Assets().ClearCache();
    try {
      Assets().LoadScene("scenes/s");
    } catch (const rt::TemplateError& e) {
      at_load = e.what();
    }
    EXPECT_NE(at_load.find("Parts/Sign.prefab.json"), std::string::npos) << at_load;
    Assets().ClearCache();
    Assets().Adopt(std::make_unique<rt::SceneReadAhead>(m_dir, "scenes/s"));
    try {
      Assets().LoadScene("scenes/s");
      ADD_FAILURE() << "accepted";
    } catch (const rt::TemplateError& e) {
      EXPECT_EQ(e.what(), at_load);
    }
  }

  Write("Parts/Sign.prefab.json", R"({"name": "Sign"})");
  Assets().ClearCache();
  Assets().Adopt(std::make_unique<rt::SceneReadAhead>(m_dir, "scenes/s"));
  EXPECT_EQ(names(Assets().LoadScene("scenes/s")->InstantiateAll(m_runtime->GetScene())), expected);
  rt::SceneReadAhead released(m_dir, "scenes/s");
  released.Release();
  EXPECT_EQ(released.Take("scenes/s.scene.json", *Assets().ReadFile("scenes/s.scene.json")), nullptr)
      << "none once released";
}

}  // namespace
