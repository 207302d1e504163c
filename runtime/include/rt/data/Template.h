#pragma once
// Templates (prefabs) and the scene file: JSON trees of objects with their components and
// configured fields, checked once when read and instantiated any number of times.
// The format is described in docs/assets.md.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rt/math/Math.h"

namespace rt {

class GameObject;
class Scene;
class Template;
class Transform;
class TypeRegistry;

using TemplatePtr = std::shared_ptr<const Template>;
/// Loads a nested template by resource path (none when missing).
using TemplateLoader = std::function<TemplatePtr(std::string_view path)>;

/// A refused template or scene: names the file and the JSON path of the fault.
class TemplateError : public std::runtime_error {
 public:
  TemplateError(std::string file, std::string jsonPath, const std::string& message);
  const std::string& File() const { return m_file; }
  const std::string& JsonPath() const { return m_jsonPath; }

 private:
  std::string m_file;
  std::string m_jsonPath;
};

class Template {
 public:
  /// Reads a template file (one root object) and checks it against the registry.
  /// Throws TemplateError on any fault.
  static TemplatePtr Parse(std::string_view text, const std::string& file, const TypeRegistry& types,
                           const TemplateLoader& loadNested = {});
  /// Reads a scene file ({"objects": [...]}: any number of roots).
  static TemplatePtr ParseScene(std::string_view text, const std::string& file, const TypeRegistry& types,
                                const TemplateLoader& loadNested = {});

  const std::string& File() const;
  /// Number of objects one instance makes.
  size_t NodeCount() const;
  /// Name of the (first) root object.
  const std::string& RootName() const;

  /// Builds the whole tree as the last child of `parent` (a root when nullptr), keeping the
  /// template's own pose relative to the parent. Awake has run for every component of the
  /// new tree when this returns; Start comes at the next start step.
  GameObject& Instantiate(Scene& scene, Transform* parent) const;
  /// The same, placed at a world position and rotation.
  GameObject& Instantiate(Scene& scene, const Vector3& worldPosition, const Quaternion& worldRotation,
                          Transform* parent) const;
  /// Every root (a scene file), each as the last child of `parent`, all awakened together.
  std::vector<GameObject*> InstantiateAll(Scene& scene, Transform* parent = nullptr) const;

  struct Impl;
  explicit Template(std::unique_ptr<Impl> impl);
  ~Template();
  const Impl& Data() const { return *m_impl; }

 private:
  std::unique_ptr<Impl> m_impl;
};

/// Instantiate in the current runtime's scene.
GameObject& Instantiate(const Template& tpl, Transform* parent);
GameObject& Instantiate(const Template& tpl, const Vector3& worldPosition, const Quaternion& worldRotation,
                        Transform* parent);

}  // namespace rt
