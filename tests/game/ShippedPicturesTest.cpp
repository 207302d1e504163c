// The pictures the screens name are shipped: every sprite of the canvas, the templates and
// the scene, every icon of the catalogue and the sprites the shop's code sets, loads; and
// every picture drawn from a vector source is in step with it (docs/pictures.md).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "GameTypes.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/ui/Sprite.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = SPLITSTRIDE_ASSETS;

// Each "sprite" named in a JSON resource, with the file that names it.
void CollectSprites(const nlohmann::json& node, const std::string& file, std::map<std::string, std::string>& out) {
  if (node.is_object()) {
    auto it = node.find("sprite");
    if (it != node.end() && it->is_string() && !it->get<std::string>().empty()) out.emplace(it->get<std::string>(), file);
    for (const auto& [key, value] : node.items()) CollectSprites(value, file, out);
  } else if (node.is_array()) {
    for (const auto& value : node) CollectSprites(value, file, out);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ShippedPicturesTest : public ::testing::Test {
 protected:
  ShippedPicturesTest() : m_runtime({.assetsDir = SPLITSTRIDE_ASSETS, .adNetwork = false}) {
    game::RegisterGameTypes(m_runtime.GetTypes());
  }
  rt::Runtime m_runtime;
};

TEST_F(ShippedPicturesTest, EverySpriteTheScreensNameIsShipped) {
  std::map<std::string, std::string> named;  // sprite -> who names it
  for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || e.path().extension() != ".json") continue;
    if (name.find(".prefab") == std::string::npos && name.find(".scene") == std::string::npos) continue;
    CollectSprites(nlohmann::json::parse(ReadFile(e.path())), fs::relative(e.path(), kAssets).string(), named);
  }
  // The canvas and the effects must name some; a parse that found none tells nothing.
  ASSERT_GE(named.size(), 20u);
  EXPECT_TRUE(named.count("UI/Shop_Gold")) << "the coin of the gold counter and the gold shower";
  EXPECT_TRUE(named.count("UI/Meter_Arrow"));

  // What the shop's code sets on its cells, and the catalogue's icons.
  for (const char* path : {"UI/Shop_Gold", "UI/Movie_ICON", "UI/Font/Use", "UI/Font/Unlock", "UI/Show_choice", "UI/Show_Nochoice"})
    named.emplace(path, "the shop's cells");
  const nlohmann::json shop = nlohmann::json::parse(ReadFile(kAssets / "config/shop.json"));
  for (int t = 0; t < shop.at("tabcount").get<int>(); ++t)
    for (const nlohmann::json& skin : shop.at("tab_" + std::to_string(t)))
      named.emplace("Icons/" + skin.at("icon").get<std::string>(), "config/shop");

  rt::LogCapture log;
  for (const auto& [path, who] : named) {
    const rt::Sprite sprite = rt::Sprites::Load(path);
    EXPECT_TRUE(sprite) << path << " named by " << who;
    if (sprite) {
      EXPECT_GT(sprite.Width() * sprite.Height(), 0) << path;
    }
  }
  EXPECT_EQ(log.ErrorCount(), 0) << testing::PrintToString(log.Lines());
}

// A picture drawn from a vector source has the size the source is drawn at: a source changed
// without running tools/make_ui_content, or a picture without a source, shows here.
TEST(ShippedPicturesSources, EachDrawnPictureMatchesItsSource) {
  const fs::path sources = kAssets.parent_path() / "tools/art/ui";
  std::ifstream list(sources / "sprites.txt");
  ASSERT_TRUE(list) << "no list of the drawn pictures";
  const std::regex size(R"re(<svg[^>]*\swidth="(\d+)"\s+height="(\d+)")re");
  std::set<std::string> paths;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string source, path;
    if (!(words >> source) || source[0] == '#') continue;
    ASSERT_TRUE(words >> path) << line;
    EXPECT_TRUE(paths.insert(path).second) << path << " drawn twice";
    std::smatch m;
    const std::string svg = ReadFile(sources / (source + ".svg"));
    ASSERT_TRUE(std::regex_search(svg, m, size)) << source << ".svg: no size";
    const std::string png = ReadFile(kAssets / (path + ".png"));
    ASSERT_GE(png.size(), 24u) << path;
    auto be32 = [&](size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), std::stoi(m[1])) << path << " is not as wide as " << source << ".svg";
    EXPECT_EQ(be32(20), std::stoi(m[2])) << path << " is not as tall as " << source << ".svg";
  }
  EXPECT_GE(paths.size(), 20u);
}

}  // namespace
