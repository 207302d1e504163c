#pragma once
// Resources by path below the assets folder, loaded on first use and cached:
// "config/level" is <assets>/config/level.json, "Level/Roads/Road_5" is
// <assets>/Level/Roads/Road_5.prefab.json. A missing resource answers none.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "rt/data/Template.h"

namespace rt {

class TypeRegistry;

class Assets {
 public:
  Assets(std::filesystem::path root, const TypeRegistry& types);

  const std::filesystem::path& Root() const { return m_root; }
  /// The file for a resource path and extension; nullopt for a path that leaves the folder.
  std::optional<std::filesystem::path> Resolve(std::string_view path, std::string_view extension) const;

  /// UTF-8 text of <path>.json (byte-order mark dropped), or none.
  std::optional<std::string> LoadText(std::string_view path);
  /// The template at <path>.prefab.json, or none. A refused template is logged once and
  /// answers none.
  TemplatePtr LoadTemplate(std::string_view path);
  /// Like LoadTemplate, but a refused template throws its TemplateError.
  TemplatePtr LoadTemplateOrThrow(std::string_view path);
  /// The scene at <path>.scene.json; throws TemplateError when refused or missing.
  TemplatePtr LoadScene(std::string_view path);
  /// Raw bytes of a file below the folder (extension included), or none.
  std::optional<std::string> ReadFile(std::string_view relativePath) const;
  /// Raw bytes of any file, or none; touches no Assets, so any thread may call it.
  static std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

  /// Drops every cached resource.
  void ClearCache();

  /// The current runtime's assets.
  static Assets& Current();

 private:
  std::filesystem::path m_root;
  const TypeRegistry& m_types;
  std::map<std::string, std::optional<std::string>, std::less<>> m_texts;
  std::map<std::string, TemplatePtr, std::less<>> m_templates;
  std::vector<std::string> m_loading;  // nested template chain, to refuse cycles
  std::set<std::string, std::less<>> m_reported;  // refused templates already logged
};

}  // namespace rt
