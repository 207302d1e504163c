/*
 * Reads resource files below a root folder and hands them out as text, templates or scenes. Paths
 * come without their extension, and relative ones are resolved against the root before the file is
 * read. Texts and templates are cached by path, while scenes are parsed anew on each call.
 * Templates can include others, so parsing calls back into the loader, with a list of the loads in
 * progress to catch cycles.
 */
#include "rt/data/Assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace rt {

Assets::Assets(std::filesystem::path root, const TypeRegistry& types) : m_root(std::move(root)), m_types(types) {}

Assets& Assets::Current() { return Runtime::Current().GetAssets(); }

std::optional<std::filesystem::path> Assets::Resolve(std::string_view path, std::string_view extension) const {
  // Normalizing works on the text alone, so the file need not exist. "a/../b" becomes "b" and is
  // accepted; "a/../../b" becomes "../b" and is refused.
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

// Gives nothing when the file cannot be opened or a read fails, never a partial text.
std::optional<std::string> Assets::ReadWholeFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // One read into a buffer of the file's size. What has no size (a pipe) is read in
  // growing chunks to its end.
  struct stat st {};
  std::string bytes;
  // A regular file that reports size 0 is also read in chunks, since its real content may be
  // longer than it says.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (sized) bytes.resize(static_cast<size_t>(st.st_size));
  size_t used = 0;
  for (;;) {
    // Stops at the size seen at the start, so bytes appended meanwhile are left out.
    if (sized && used == bytes.size()) break;
    // The buffer goes from 0 to 4096 and then doubles: 8192, 16384 and so on.
    if (used == bytes.size()) bytes.resize(std::max<size_t>(bytes.size() * 2, 4096));
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    // A signal cut the read short before any data came; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the unused tail of the last chunk, or of a file that shrank while being read.
  bytes.resize(used);
  return bytes;
}

std::optional<std::string> Assets::LoadText(std::string_view path) {
  auto it = m_texts.find(path);
  if (it != m_texts.end()) return it->second;
  auto text = ReadFile(std::string(path) + ".json");
  // Cut before caching, so the first call and later ones return the same text.
  if (text && text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
  if (text) m_texts.emplace(std::string(path), text);  // a missing file may still appear
  return text;
}

// A null entry in the cache marks a refused template and throws again without parsing. A missing
// file returns null and is not cached, so it is looked for again next time.
TemplatePtr Assets::LoadTemplateOrThrow(std::string_view path) {
  auto it = m_templates.find(path);
  if (it != m_templates.end()) {
    if (!it->second) throw TemplateError(std::string(path) + ".prefab.json", "", "template was refused earlier");
    return it->second;
  }
  auto text = ReadFile(std::string(path) + ".prefab.json");
  if (!text) return nullptr;
  std::string file = std::string(path) + ".prefab.json";
  // If A includes B and B includes A, the list holds A and B when A is asked for again. This throw
  // comes before the push, so the failing call has nothing to pop.
  if (std::find(m_loading.begin(), m_loading.end(), path) != m_loading.end())
    throw TemplateError(file, "", "template includes itself");
  m_loading.emplace_back(path);
  try {
    TemplatePtr tpl = Template::Parse(*text, file, m_types, [this](std::string_view p) { return LoadTemplateOrThrow(p); });
    m_loading.pop_back();
    m_templates.emplace(std::string(path), tpl);
    return tpl;
  } catch (...) {
    m_loading.pop_back();
    m_templates.emplace(std::string(path), nullptr);
    throw;
  }
}

// For callers that can do without the template: null covers both a missing file, which is not
// logged, and a refused one, which is logged once per path until ClearCache. Errors of other types
// pass through.
TemplatePtr Assets::LoadTemplate(std::string_view path) {
  try {
    return LoadTemplateOrThrow(path);
  } catch (const TemplateError& e) {
    m_templates.try_emplace(std::string(path), nullptr);  // a cycle throws before caching
    if (m_reported.emplace(path).second) Log::Error(e.what());
    return nullptr;
  }
}

// Unlike a template, a missing scene is an error and throws.
TemplatePtr Assets::LoadScene(std::string_view path) {
  std::string file = std::string(path) + ".scene.json";
  auto text = ReadFile(file);
  if (!text) throw TemplateError(file, "", "scene file not found in " + m_root.string());
  return Template::ParseScene(*text, file, m_types, [this](std::string_view p) { return LoadTemplateOrThrow(p); });
}

// Forgetting the reported paths too lets a template that is still broken be logged again.
void Assets::ClearCache() {
  m_texts.clear();
  m_templates.clear();
  m_reported.clear();
}



}  // namespace rt
