// Temporary: the loader is being written.
#include "rt/Template.h"

namespace rt {
// What a template holds: the file it came from and the name of its root. File() and RootName()
// return references into it, so these last no longer than the template.
struct Template::Impl {
  std::string file;
  std::string root;
};
// The base class is initialised first, so the message is joined from the parameters before they
// are moved into the members. File "a.json", path "root" and message "bad" give "a.json: root:
// bad"; an empty path leaves "a.json: : bad".
TemplateError::TemplateError(std::string file, std::string jsonPath, const std::string& message)
    : std::runtime_error(file + ": " + jsonPath + ": " + message), m_file(std::move(file)), m_jsonPath(std::move(jsonPath)) {}
TemplatePtr Template::Parse(std::string_view, const std::string& file, const TypeRegistry&, const TemplateLoader&) {
  throw TemplateError(file, "", "templates not built yet");
}
TemplatePtr Template::ParseScene(std::string_view, const std::string& file, const TypeRegistry&, const TemplateLoader&) {
  throw TemplateError(file, "", "templates not built yet");
}
Template::Template(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defaulted here, below the definition of Impl, because destroying the unique_ptr needs the
// complete type.
Template::~Template() = default;
const std::string& Template::File() const { return m_impl->file; }
size_t Template::NodeCount() const { return 0; }
const std::string& Template::RootName() const { return m_impl->root; }
GameObject& Template::Instantiate(Scene&, Transform*) const { throw std::logic_error("not built"); }
GameObject& Template::Instantiate(Scene&, const Vector3&, const Quaternion&, Transform*) const { throw std::logic_error("not built"); }
std::vector<GameObject*> Template::InstantiateAll(Scene&, Transform*) const { throw std::logic_error("not built"); }
GameObject& Instantiate(const Template&, Transform*) { throw std::logic_error("not built"); }
GameObject& Instantiate(const Template&, const Vector3&, const Quaternion&, Transform*) { throw std::logic_error("not built"); }
}  // namespace rt
