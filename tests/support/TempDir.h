#pragma once
// A folder of a test's own under the system's temporary folder: made empty with a name no
// other test process shares, and removed with everything in it when the test is done, so
// that tests run side by side (ctest -j) never see each other's files.

#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testsupport {

class TempDir {
 public:
  /// Makes "splitstride-<tag>-XXXXXX" (the X's made unique); throws when it cannot.
  explicit TempDir(std::string_view tag = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("splitstride-" + std::string(tag) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder like " + pattern);
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;  // a test that failed half-way may have left anything there
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return m_path / rel; }

  /// Writes the bytes to the file at rel, its folders made first; the file's full path.
  std::filesystem::path Write(const std::filesystem::path& rel, std::string_view bytes) const {
    const std::filesystem::path file = m_path / rel;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path m_path;
};

}  // namespace testsupport
