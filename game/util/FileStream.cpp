/*
 * Implements a file stream over std::fstream and turns its failures into filesystem_error with the
 * path. The four factories differ just in the open mode they give the constructor, which opens the
 * file or throws. The operations first check that the stream is still open, then clear errno, so
 * that Fail reports a code from this operation and not an older one.
 */
#include "util/FileStream.h"

#include <cerrno>
#include <system_error>

namespace game {

namespace fs = std::filesystem;

namespace {
// The library may fail without setting errno; EIO then stands in, as code 0 would read as success.
int LastError() { return errno != 0 ? errno : EIO; }
}  // namespace

FileStream::FileStream(fs::path path, std::ios::openmode mode) : m_path(std::move(path)) {
  // OpenWrite's mode includes in as well, so Read is let through on its streams too.
  m_reading = (mode & std::ios::in) != 0;
  errno = 0;
  // A directory opens as a file on some hosts and then reads as empty: refuse it here.
  std::error_code ec;
  // If the query itself fails it answers false, and the open below reports the trouble.
  if (fs::is_directory(m_path, ec)) {
    throw fs::filesystem_error("cannot open file", m_path, std::make_error_code(std::errc::is_a_directory));
  }
  // Binary keeps line ends untranslated, so lengths and positions count real bytes.
  m_file.open(m_path, mode | std::ios::binary);
  if (!m_file.is_open()) Fail("cannot open file");
}

FileStream::~FileStream() = default;

std::unique_ptr<FileStream> FileStream::OpenRead(const fs::path& path) {
  // The constructor is private, which std::make_unique could not reach.
  return std::unique_ptr<FileStream>(new FileStream(path, std::ios::in));
}

std::unique_ptr<FileStream> FileStream::OpenWrite(const fs::path& path) {
  // in|out opens an existing file without truncating it and fails on a missing one.
  return std::unique_ptr<FileStream>(new FileStream(path, std::ios::in | std::ios::out));
}

std::unique_ptr<FileStream> FileStream::Create(const fs::path& path) {
  return std::unique_ptr<FileStream>(new FileStream(path, std::ios::out | std::ios::trunc));
}

std::unique_ptr<FileStream> FileStream::OpenAppend(const fs::path& path) {
  return std::unique_ptr<FileStream>(new FileStream(path, std::ios::out | std::ios::app));
}

void FileStream::Fail(const char* what) const {
  throw fs::filesystem_error(what, m_path, std::error_code(LastError(), std::generic_category()));
}

void FileStream::CheckOpen() const {
  if (!m_file.is_open()) {
    throw fs::filesystem_error("stream is closed", m_path, std::make_error_code(std::errc::bad_file_descriptor));
  }
}

// Seeks to the end and back, so the position is unchanged on success: at 10 in a file of 100 it
// returns 100 and stays at 10.
std::int64_t FileStream::Length() {
  CheckOpen();
  errno = 0;
  std::filebuf& buf = *m_file.rdbuf();
  const auto here = buf.pubseekoff(0, std::ios::cur);
  const auto end = buf.pubseekoff(0, std::ios::end);
  if (here == std::streampos(-1) || end == std::streampos(-1) || buf.pubseekpos(here) != here) {
    Fail("cannot find the length of file");
  }
  return static_cast<std::int64_t>(end);
}

std::int64_t FileStream::Position() {
  CheckOpen();
  errno = 0;
  const auto here = m_file.rdbuf()->pubseekoff(0, std::ios::cur);
  if (here == std::streampos(-1)) Fail("cannot find the position in file");
  return static_cast<std::int64_t>(here);
}

std::size_t FileStream::Read(std::span<std::uint8_t> buffer) {
  CheckOpen();
  if (!m_reading) {
    throw fs::filesystem_error("stream is not open for reading", m_path, std::make_error_code(std::errc::bad_file_descriptor));
  }
  errno = 0;
  m_file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  const auto got = static_cast<std::size_t>(m_file.gcount());
  // A short read sets failbit along with eofbit, so only badbit marks a real error here. With 10
  // bytes left and 64 asked, got is 10.
  if (m_file.bad()) Fail("cannot read file");
  m_file.clear();  // the end of the file is not an error; the next Read answers 0
  return got;
}

// Bytes may stay in the buffer, so a full disk may show only at Flush or Close.
void FileStream::Write(std::span<const std::uint8_t> bytes) {
  CheckOpen();
  errno = 0;
  m_file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!m_file) Fail("cannot write file");
}

void FileStream::Flush() {
  CheckOpen();
  errno = 0;
  m_file.flush();
  if (!m_file) Fail("cannot write file");
}

void FileStream::Close() {
  // Makes a second Close harmless.
  if (!m_file.is_open()) return;
  errno = 0;
  m_file.clear();  // a failure already thrown must not be reported again here
  m_file.close();
  if (m_file.fail()) Fail("cannot close file");
}

}  // namespace game
