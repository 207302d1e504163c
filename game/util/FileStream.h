#pragma once
// A Stream over a file on the host's file system. Every failure throws
// std::filesystem::filesystem_error naming the file.

#include <filesystem>
#include <fstream>
#include <memory>

#include "util/Stream.h"

namespace game {

class FileStream : public Stream {
 public:
  /// An existing file, for reading from its start.
  static std::unique_ptr<FileStream> OpenRead(const std::filesystem::path& path);
  /// An existing file, for writing from its start without cutting it short.
  static std::unique_ptr<FileStream> OpenWrite(const std::filesystem::path& path);
  /// A new empty file, or an existing one cut to length 0, for writing.
  static std::unique_ptr<FileStream> Create(const std::filesystem::path& path);
  /// For writing at the end of the file, which is made when missing.
  static std::unique_ptr<FileStream> OpenAppend(const std::filesystem::path& path);

  /// Closes the file; a failure to flush at this point is lost, so writers Close first.
  ~FileStream() override;

  std::int64_t Length() override;
  std::int64_t Position() override;
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  void Write(std::span<const std::uint8_t> bytes) override;
  void Flush() override;
  void Close() override;

  /// The file this stream is on.
  const std::filesystem::path& Path() const { return m_path; }

 private:
  FileStream(std::filesystem::path path, std::ios::openmode mode);
  [[noreturn]] void Fail(const char* what) const;
  void CheckOpen() const;

  std::filesystem::path m_path;
  std::fstream m_file;
  bool m_reading = false;
};

}  // namespace game
