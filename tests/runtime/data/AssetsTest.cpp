// Resources by path below the assets folder: found, cached, or none.

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"

namespace {
namespace fs = std::filesystem;

class AssetsTest : public ::testing::Test {
 protected:
  // Built in the constructor's body, when the members below already have their values and the
  // folder's path is known.
  AssetsTest() { m_runtime = std::make_unique<rt::Runtime>(rt::RuntimeOptions{.assetsDir = m_dir}); }
  void Write(const std::string& rel, const std::string& bytes) { m_tmp.Write(rel, bytes); }
  rt::Assets& Assets() { return m_runtime->GetAssets(); }

  testsupport::TempDir m_tmp{"assets"};  // outlives the runtime
  // Declared after the temporary folder because it is initialized from it.
  fs::path m_dir = m_tmp.Path();
  std::unique_ptr<rt::Runtime> m_runtime;
};

TEST_F(AssetsTest, TextByPathIsReadOnceAndCached) {
  ASSERT_FALSE(m_dir.empty());
  // LoadText adds the extension itself: "config/level" reads config/level.json.
  Write("config/level.json", "\xEF\xBB\xBF{\"a\":1}");
  EXPECT_EQ(Assets().LoadText("config/level"), "{\"a\":1}") << "the byte-order mark is dropped";
  Write("config/level.json", "changed");
  EXPECT_EQ(Assets().LoadText("config/level"), "{\"a\":1}") << "cached";
  Assets().ClearCache();
  EXPECT_EQ(Assets().LoadText("config/level"), "changed");

  EXPECT_EQ(Assets().LoadText("config/shop"), std::nullopt);
  Write("config/shop.json", "[]");
  EXPECT_EQ(Assets().LoadText("config/shop"), "[]") << "a missing file is not cached as missing";

  // Despite its name the file lies inside the assets folder. "config/.." leads back to that
  // folder, so the last path finds it; one more ".." climbs out and is refused.
  Write("outside.json", "x");
  for (const char* path : {"../outside", "config/../../outside", "/etc/passwd", ""})
    EXPECT_EQ(Assets().LoadText(path), std::nullopt) << path;
  EXPECT_EQ(Assets().LoadText("config/../outside"), "x") << "a path that stays inside is fine";
}

TEST_F(AssetsTest, FilesAreReadWholeByteForByte) {
  ASSERT_FALSE(m_dir.empty());
  std::string big(200000, 'x');
  // Since 997 is odd, the 201 positions written get 201 different byte values, beginning 0, 229,
  // 202, so a read that stops at or converts special bytes would show.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>(i % 256);  // NULs too
  Write("a/big.bin", big);
  Write("a/empty.bin", "");
  EXPECT_EQ(Assets().ReadFile("a/big.bin"), big);
  // An empty file is an empty string, distinct from the nullopt of a missing one.
  EXPECT_EQ(Assets().ReadFile("a/empty.bin"), "");
  EXPECT_EQ(Assets().ReadFile("a/missing.bin"), std::nullopt);
  EXPECT_EQ(Assets().ReadFile("a"), std::nullopt) << "a folder is no file";
  // The static form takes a full path and needs no runtime.
  EXPECT_EQ(rt::Assets::ReadWholeFile(m_dir / "a/big.bin"), big);
}

TEST_F(AssetsTest, RefusedTemplateIsLoggedOnceAndAnswersNone) {
  ASSERT_FALSE(m_dir.empty());
  Write("Level/Bad.prefab.json", "{ not json");
  rt::LogCapture log;
  EXPECT_EQ(Assets().LoadTemplate("Level/Bad"), nullptr);
  // The second request gives null again but adds no line to the log.
  EXPECT_EQ(Assets().LoadTemplate("Level/Bad"), nullptr);
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("Level/Bad.prefab.json"));
  EXPECT_THROW(Assets().LoadTemplateOrThrow("Level/Bad"), rt::TemplateError);

  EXPECT_EQ(Assets().LoadTemplate("Level/Missing"), nullptr);
  // Still one after the throwing call above as well: that one reports by its exception and logs no
  // error.
  EXPECT_EQ(log.ErrorCount(), 1) << "a missing template is none, without a line";
}

}  // namespace
