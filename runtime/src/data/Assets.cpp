#include "rt/data/Assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace rt {

Assets::Assets(std::filesystem::path root, const TypeRegistry& types) : m_root(std::move(root)), m_types(types) {}

Assets& Assets::Current() { return Runtime::Current().GetAssets(); }

std::optional<std::filesystem::path> Assets::Resolve(std::string_view path, std::string_view extension) const {
  std::filesystem::path rel = std::filesystem::path(std::string(path) + std::string(extension)).lexically_normal();
  // Resource paths name files below the folder; one that climbs out is no resource.
  if (rel.empty() || rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..") return std::nullopt;
  return m_root / rel;
}

std::optional<std::string> Assets::ReadFile(std::string_view relativePath) const {
  auto file = Resolve(relativePath, "");
  if (!file) return std::nullopt;
  return ReadWholeFile(*file);
}

std::optional<std::string> Assets::ReadWholeFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // One read into a buffer of the file's size. What has no size (a pipe) is read in
  // growing chunks to its end.
  struct stat st {};
  std::string bytes;
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (sized) bytes.resize(static_cast<size_t>(st.st_size));
  size_t used = 0;
  for (;;) {
    if (sized && used == bytes.size()) break;
    if (used == bytes.size()) bytes.resize(std::max<size_t>(bytes.size() * 2, 4096));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(used);
  return bytes;
}

std::optional<std::string> Assets::LoadText(std::string_view path) {
  auto it = m_texts.find(path);
  if (it != m_texts.end()) return it->second;
  auto text = ReadFile(std::string(path) + ".json");
  if (text && text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
  if (text) m_texts.emplace(std::string(path), text);  // a missing file may still appear
  return text;
}

TemplatePtr Assets::LoadTemplateOrThrow(std::string_view path) {
  auto it = m_templates.find(path);
  if (it != m_templates.end()) {
    if (!it->second) throw TemplateError(std::string(path) + ".prefab.json", "", "template was refused earlier");
    return it->second;
  }
  auto text = ReadFile(std::string(path) + ".prefab.json");
  if (!text) return nullptr;
  std::string file = std::string(path) + ".prefab.json";
  if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
    throw TemplateError(file, "", "template includes itself");
  m_loading.emplace_back(path);
  try {
    const TemplateLoader nested = [this](std::string_view p) { return LoadTemplateOrThrow(p); };
    const std::shared_ptr<const nlohmann::json> doc = m_readAhead ? m_readAhead->Take(file, *text) : nullptr;
    TemplatePtr tpl =
        doc ? Template::ParseDocument(*doc, file, m_types, nested) : Template::Parse(*text, file, m_types, nested);
    m_loading.pop_back();
    m_templates.emplace(std::string(path), tpl);
    return tpl;
  } catch (...) {
    m_loading.pop_back();
    m_templates.emplace(std::string(path), nullptr);
    throw;
  }
}

TemplatePtr Assets::LoadTemplate(std::string_view path) {
  try {
    return LoadTemplateOrThrow(path);
  } catch (const TemplateError& e) {
    m_templates.try_emplace(std::string(path), nullptr);  // a cycle throws before caching
    if (m_reported.emplace(path).second) Log::Error(e.what());
    return nullptr;
  }
}

TemplatePtr Assets::LoadScene(std::string_view path) {
  std::string file = std::string(path) + ".scene.json";
  auto text = ReadFile(file);
  if (!text) throw TemplateError(file, "", "scene file not found in " + m_root.string());
  const TemplateLoader nested = [this](std::string_view p) { return LoadTemplateOrThrow(p); };
  std::shared_ptr<const nlohmann::json> doc = m_readAhead ? m_readAhead->Take(file, *text) : nullptr;
  TemplatePtr scene = doc ? Template::ParseSceneDocument(*doc, file, m_types, nested)
                          : Template::ParseScene(*text, file, m_types, nested);
  doc.reset();
  if (m_readAhead) m_readAhead->Release();  // a later load reads its files
  return scene;
}

void Assets::ClearCache() {
  m_texts.clear();
  m_templates.clear();
  m_reported.clear();
  m_readAhead.reset();
}

// --- reading ahead ---

struct SceneReadAhead::State {
  struct File {
    std::string text;
    std::shared_ptr<const nlohmann::json> doc;  // none when the text is not JSON
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, File, std::less<>> files;
  bool done = false;      // the worker has read all it will
  bool released = false;  // the loader is done with the files
};

namespace {

// Every "template" path named in an object anywhere in the document, in document order.
void NamedTemplates(const nlohmann::json& j, std::vector<std::string>& out) {
  if (j.is_object()) {
    if (auto it = j.find("template"); it != j.end() && it->is_string()) out.push_back(it->get<std::string>());
    for (const auto& member : j) NamedTemplates(member, out);
  } else if (j.is_array()) {
    for (const auto& element : j) NamedTemplates(element, out);
  }
}

}  // namespace

SceneReadAhead::SceneReadAhead(std::filesystem::path root, std::string scenePath)
    : m_state(std::make_shared<State>()) {
  m_worker = std::thread([state = m_state, root = std::move(root), scene = std::move(scenePath)] {
    // Files in the order the loader asks for them: the scene, then its templates as met.
    std::vector<std::string> queue{scene + ".scene.json"};
    for (size_t next = 0; next < queue.size(); ++next) {
      if (std::lock_guard lock(state->mutex); state->released) break;
      const std::string file = queue[next];  // the queue grows below
      const std::filesystem::path rel = std::filesystem::path(file).lexically_normal();
      if (rel.empty() || rel.is_absolute() || rel.has_root_name() || *rel.begin() == "..") continue;
      std::optional<std::string> text = Assets::ReadWholeFile(root / rel);
      if (!text) continue;
      State::File entry;
      std::string_view json = *text;
      if (json.starts_with("\xEF\xBB\xBF")) json.remove_prefix(3);
      nlohmann::json doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
      if (!doc.is_discarded()) {
        std::vector<std::string> named;
        NamedTemplates(doc, named);
        for (std::string& path : named) {
          path += ".prefab.json";
          if (std::find(queue.begin(), queue.end(), path) == queue.end()) queue.push_back(std::move(path));
        }
        entry.doc = std::make_shared<const nlohmann::json>(std::move(doc));
      }
      entry.text = std::move(*text);
      std::lock_guard lock(state->mutex);
      state->files.emplace(file, std::move(entry));
      state->changed.notify_all();
    }
    std::unique_lock lock(state->mutex);
    state->done = true;
    state->changed.notify_all();
    // The documents are freed here, not on the loader's thread.
    state->changed.wait(lock, [&] { return state->released; });
    std::map<std::string, State::File, std::less<>> files = std::move(state->files);
    state->files.clear();
    lock.unlock();
  });
}

SceneReadAhead::~SceneReadAhead() {
  Release();
  if (m_worker.joinable()) m_worker.join();
}

void SceneReadAhead::Release() {
  std::lock_guard lock(m_state->mutex);
  m_state->released = true;
  m_state->changed.notify_all();
}

std::shared_ptr<const nlohmann::json> SceneReadAhead::Take(std::string_view file, std::string_view text) {
  std::unique_lock lock(m_state->mutex);
  auto it = m_state->files.end();
  m_state->changed.wait(lock, [&] {
    it = m_state->files.find(file);
    return it != m_state->files.end() || m_state->done || m_state->released;
  });
  if (m_state->released || it == m_state->files.end() || it->second.text != text) return nullptr;
  return it->second.doc;
}



}  // namespace rt
