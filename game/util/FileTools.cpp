/*
 * Works on files and directory trees by path: queries, listings, writing, reading, copying,
 * moving, deleting, name pieces and an MD5 digest. The helpers in the unnamed namespace do the
 * walking, with List behind the queries, ListForDelete behind the deletes and CopyTree behind the
 * directory copy. Content passes through FileStream, and named encodings through Encoding. Writers
 * close their stream explicitly, because a flush that fails in the destructor would go unnoticed.
 * No state is kept between calls, but failures are handled differently from method to method: some
 * throw, others answer with a fixed value or return quietly.
 */
#include "util/FileTools.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "rt/data/Md5.h"
#include "util/FileStream.h"

namespace game {

namespace fs = std::filesystem;

namespace {

// The UTF-8 byte-order mark: GetLineCount steps over it, and FileToString lets it overrule the
// encoding asked for.
constexpr std::array<std::uint8_t, 3> kBom{0xEF, 0xBB, 0xBF};
constexpr std::size_t kChunk = 64 * 1024;

// A backslash counts only on hosts that separate with it; elsewhere it may be part of a name.
bool IsSeparator(char c) { return c == '/' || (fs::path::preferred_separator == '\\' && c == '\\'); }

// Steps over one UTF-8 character, so that '?' never stops inside one.
std::size_t NextChar(std::string_view s, std::size_t i) {
  // Bytes of the form 10xxxxxx continue a character, so from the start of a two-byte one the index
  // moves by 2.
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// '*' matches any run of characters, '?' exactly one; everything else itself.
bool Matches(std::string_view pattern, std::string_view name) {
  // Compares from left to right and remembers only the last '*'. On a mismatch that star takes one
  // more character and matching resumes behind it; earlier stars need no second try, since the
  // last one can absorb whatever they would. "*.txt" on "a.b.txt" first tries the dot after "a",
  // fails at "b", and then succeeds from the second dot. Letter case counts.
  std::size_t p = 0, n = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextChar(name, n);
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star starts out matching nothing; starN marks where the text after it begins.
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = starN = NextChar(name, starN);
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Leftover stars match nothing, so "ab*" takes "ab", while "ab?" still wants a character and
  // fails.
  return p == pattern.size();
}

enum class Want { Files, Directories };

// Files are whatever is not a directory, links followed as the host lists them; recursion
// does not descend through links to directories, so a link loop cannot trap it.
std::vector<std::string> List(const std::string& dir, std::string_view pattern, bool recursive, Want want) {
  // Entries come in whatever order the host gives, so callers needing a fixed order must sort. A
  // directory that cannot be opened throws from the iterator. "*.*" demands a real dot, so a name
  // without one is left out.
  std::vector<std::string> out;
  auto take = [&](const fs::directory_entry& e) {
    std::error_code ec;
    // An error answers false, so an entry whose type cannot be told, or a dangling link, is listed
    // among the files.
    const bool isDir = e.is_directory(ec);
    if (isDir == (want == Want::Directories) && Matches(pattern, e.path().filename().string())) {
      out.push_back(e.path().string());
    }
  };
  if (recursive) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) take(e);
  } else {
    for (const auto& e : fs::directory_iterator(dir)) take(e);
  }
  return out;
}

// For deleting: real directories apart from everything else, links included, so that a
// link to a directory is removed itself and what it points to is left alone.
struct DeleteList {
  std::vector<fs::path> files;
  std::vector<fs::path> directories;
};
// Collects the whole listing before anything is deleted, because whether a directory iterator
// notices entries removed during its walk is unspecified.
DeleteList ListForDelete(const fs::path& dir) {
  DeleteList list;
  for (const auto& e : fs::directory_iterator(dir)) {
    (e.is_directory() && !e.is_symlink() ? list.directories : list.files).push_back(e.path());
  }
  return list;
}

void MakeParent(const std::string& filePath) {
  const fs::path parent = fs::path(filePath).parent_path();
  // A bare name such as "a.txt" has an empty parent and needs no directory.
  if (!parent.empty()) fs::create_directories(parent);
}

// Cuts an existing file to nothing first, and does not make a missing parent directory; CreateFile
// calls MakeParent before it.
void WriteNew(const std::string& filePath, std::span<const std::uint8_t> bytes) {
  auto stream = FileStream::Create(filePath);
  stream->Write(bytes);
  stream->Close();
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Fills as much of `buffer` as the stream holds: one request may deliver less than asked.
std::size_t ReadUpTo(Stream& stream, std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t got = stream.Read(buffer.subspan(filled));
    // Zero means the end of the stream, so a result smaller than the buffer tells the caller that
    // nothing more follows.
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

// path is null when the content comes from a stream of unknown origin; the error then names no
// file.
[[noreturn]] void TooLong(std::int64_t length, const fs::path* path) {
  const std::string what = "content of " + std::to_string(length) + " bytes is longer than a whole read takes (" +
                           std::to_string(FileTools::kMaxWholeRead) + ")";
  const auto ec = std::make_error_code(std::errc::file_too_large);
  if (path) throw fs::filesystem_error(what, *path, ec);
  throw fs::filesystem_error(what, ec);
}

void CloseQuietly(Stream& stream) noexcept {
  try {
    stream.Close();
  } catch (...) {
    // the error already on its way matters more than this one
  }
}

// `skip` is the top destination: when it lies inside `from` it shows up in some listing, and
// copying it into itself would nest deeper and deeper until paths grow too long.
void CopyTree(const std::string& from, const std::string& to, const fs::path* skip) {
  // Must come before dest.back(), which is undefined on an empty string.
  if (to.empty()) throw fs::filesystem_error("no destination", std::make_error_code(std::errc::invalid_argument));
  std::string dest = to;
  // Targets are built by plain joining below, so dest has to end in a separator.
  if (!IsSeparator(dest.back())) dest += static_cast<char>(fs::path::preferred_separator);
  // Made before the listing starts, so a destination inside the source is already there to be
  // recognised. Copying "a" to "a/b" creates b, meets it while listing a, and skips it.
  if (!FileTools::IsExistDirectory(dest)) FileTools::CreateDirectory(dest);
  const fs::path top = dest;
  // Only the outermost call sets this. Nested calls receive the same pointer, which stays valid
  // because the outer call's top outlives them.
  if (skip == nullptr) skip = &top;
  for (const auto& e : fs::directory_iterator(from)) {
    std::error_code ec;
    // Compares the actual file system objects, not spellings, so a differently written path to the
    // destination is still caught. A comparison that fails counts as different.
    if (fs::equivalent(e.path(), *skip, ec)) continue;
    const std::string target = dest + e.path().filename().string();
    if (e.is_directory()) {
      CopyTree(e.path().string(), target, skip);
    } else {
      fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
    }
  }
}

}  // namespace

// Tests and queries.

bool FileTools::IsExistDirectory(const std::string& directoryPath) {
  // A path that cannot be examined answers false instead of throwing.
  std::error_code ec;
  return fs::is_directory(directoryPath, ec);
}

bool FileTools::IsExistFile(const std::string& filePath) {
  std::error_code ec;
  const fs::file_status s = fs::status(filePath, ec);
  // Anything that exists and is not a directory counts, devices included. Links are followed, so a
  // dangling one counts as missing.
  return !ec && fs::exists(s) && !fs::is_directory(s);
}

bool FileTools::IseEmptyDirectory(const std::string& directoryPath) {
  // Only files directly inside count: a directory holding nothing but subdirectories answers true,
  // and so does one that cannot be listed.
  try {
    return List(directoryPath, "*", false, Want::Files).empty();
  } catch (const std::exception&) {
    return true;
  }
}

bool FileTools::Contains(const std::string& directoryPath, const std::string& searchPattern) {
  try {
    return !List(directoryPath, searchPattern, false, Want::Files).empty();
  } catch (const std::exception&) {
    return true;
  }
}

bool FileTools::Contains(const std::string& directoryPath, const std::string& searchPattern, bool isSearchChild) {
  // A listing that fails answers false here but true in the two-argument form, so swapping one for
  // the other changes the answer for a missing directory.
  try {
    return !List(directoryPath, searchPattern, isSearchChild, Want::Files).empty();
  } catch (const std::exception&) {
    return false;
  }
}

// Counts LF, CR and CRLF each as one line end, reading in chunks so that memory use does not grow
// with the file. "a\r\nb" gives 2: the CR counts, the LF is passed over, and the unfinished "b" is
// added after the loop. An empty file gives 0, and "a\n" gives 1.
int FileTools::GetLineCount(const std::string& filePath) {
  auto stream = FileStream::OpenRead(filePath);
  std::vector<std::uint8_t> buffer(kChunk);
  std::size_t got = ReadUpTo(*stream, buffer);
  // ReadUpTo fills the buffer as far as the file allows, so the mark cannot be split over two
  // reads.
  std::size_t start = got >= kBom.size() && std::equal(kBom.begin(), kBom.end(), buffer.begin()) ? kBom.size() : 0;
  std::int64_t lines = 0;
  bool inLine = false;  // content since the last line end
  // Lives outside the loop so that a CRLF cut in two by a chunk border still counts once.
  bool afterCr = false;
  while (got > 0) {
    for (std::size_t i = start; i < got; ++i) {
      const std::uint8_t b = buffer[i];
      if (b == '\n' && afterCr) {
        afterCr = false;  // the LF of a CRLF; the CR ended the line
      } else if (b == '\n' || b == '\r') {
        ++lines;
        inLine = false;
        afterCr = b == '\r';
      } else {
        inLine = true;
        afterCr = false;
      }
    }
    // The mark is skipped in the first chunk only.
    start = 0;
    got = ReadUpTo(*stream, buffer);
  }
  stream->Close();
  if (inLine) ++lines;
  if (lines > std::numeric_limits<int>::max()) {
    throw fs::filesystem_error("more lines than an int counts", filePath, std::make_error_code(std::errc::value_too_large));
  }
  return static_cast<int>(lines);
}

int FileTools::GetFileSize(const std::string& filePath) {
  const std::uintmax_t length = fs::file_size(filePath);
  // Above 2147483647 the cast would give a wrong size, so it throws instead.
  if (length > static_cast<std::uintmax_t>(std::numeric_limits<int>::max())) {
    throw fs::filesystem_error("file of " + std::to_string(length) + " bytes is too large for a 32-bit size", filePath,
                               std::make_error_code(std::errc::value_too_large));
  }
  return static_cast<int>(length);
}

double FileTools::GetFileSizeByKB(const std::string& filePath) {
  // The factor is 1/1024, exact in binary: 1536 bytes give 1.5.
  return static_cast<double>(fs::file_size(filePath)) * 0.0009765625;
}

double FileTools::GetFileSizeByMB(const std::string& filePath) {
  return static_cast<double>(fs::file_size(filePath)) * 0.0009765625 * 0.0009765625;
}

int FileTools::GetFilesCount(const std::filesystem::directory_entry& dirInfo) {
  // Counts files at every depth below the directory, leaving the directories themselves out.
  return static_cast<int>(List(dirInfo.path().string(), "*", true, Want::Files).size());
}

// Listings.

std::vector<std::string> FileTools::GetFileNames(const std::string& directoryPath) {
  // Results are paths that begin with directoryPath as it was given, not bare names.
  return List(directoryPath, "*", false, Want::Files);
}

std::vector<std::string> FileTools::GetFileNames(const std::string& directoryPath, const std::string& searchPattern,
                                                 bool isSearchChild) {
  return List(directoryPath, searchPattern, isSearchChild, Want::Files);
}

std::vector<std::string> FileTools::GetDirectories(const std::string& directoryPath) {
  return List(directoryPath, "*", false, Want::Directories);
}

std::vector<std::string> FileTools::GetDirectories(const std::string& directoryPath, const std::string& searchPattern,
                                                   bool isSearchChild) {
  return List(directoryPath, searchPattern, isSearchChild, Want::Directories);
}

// Creation and writing.

void FileTools::CreateDirectory(const std::string& directoryPath) { fs::create_directories(directoryPath); }

void FileTools::CreateFile(const std::string& filePath) { CreateFile(filePath, std::span<const std::uint8_t>{}); }

void FileTools::CreateFile(const std::string& filePath, std::span<const std::uint8_t> buffer) {
  // An existing file keeps its content and the buffer is ignored; callers that want to replace it
  // need another method.
  if (IsExistFile(filePath)) return;
  MakeParent(filePath);
  WriteNew(filePath, buffer);
}

bool FileTools::CreateFile(const std::string& filePath, const std::string& s, const std::string& encode) {
  // Looked up before the file is touched, so an unknown name throws while the old content is still
  // there. Unlike the overload taking bytes, this one replaces an existing file.
  const Encoding& encoding = Encoding::ByName(encode);
  const Bytes bytes = encoding.Encode(s);
  if (!IsExistFile(filePath)) MakeParent(filePath);
  auto stream = FileStream::Create(filePath);
  stream->Write(bytes);
  stream->Flush();
  stream->Close();
  return true;
}

void FileTools::WriteFile(const std::string& filePath, std::span<const std::uint8_t> buffer) {
  if (!IsExistFile(filePath)) {
    CreateFile(filePath, buffer);
    return;
  }
  // Overwrites from the start without shortening: 3 bytes written to a file of 10 leave its last 7
  // in place. Save and WriteText cut the file first.
  auto stream = FileStream::OpenWrite(filePath);
  stream->Write(buffer);
  stream->Close();
}

bool FileTools::Save(const std::string& path, std::optional<std::span<const std::uint8_t>> bytes) {
  // No value means delete, whereas an empty span leaves an empty file.
  if (!bytes) {
    DeleteFile(path);
    return true;
  }
  if (!IsExistFile(path)) {
    CreateFile(path, *bytes);
    return true;
  }
  std::unique_ptr<FileStream> stream;
  // Only a failure to open the existing file becomes false; errors while writing or closing, or
  // while creating a new file, still throw.
  try {
    stream = FileStream::Create(path);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  stream->Write(*bytes);
  stream->Close();
  return true;
}

// Writes the string's bytes unchanged and without a byte-order mark. The parent directory must
// already exist.
void FileTools::WriteText(const std::string& filePath, const std::string& content) {
  WriteNew(filePath, AsBytes(content));
}

void FileTools::AppendText(const std::string& filePath, const std::string& content) {
  auto stream = FileStream::OpenAppend(filePath);
  stream->Write(AsBytes(content));
  stream->Close();
}

void FileTools::ClearFile(const std::string& filePath) {
  // CreateFile leaves an existing file alone, so the old one has to go first. When the path is a
  // link, the link gives way to a new file and its target keeps its content.
  DeleteFile(filePath);
  CreateFile(filePath);
}

// Reading.

Bytes FileTools::StreamToBytes(Stream& stream) {
  // Reads from the current position to the end and closes the caller's stream in every case, on
  // errors too.
  Bytes bytes;
  try {
    const std::int64_t length = stream.Length();
    // With length 100 and position 40 this is 60; a position past the end gives 0, not a negative
    // size.
    const std::int64_t count = std::max<std::int64_t>(0, length - stream.Position());
    // Tested before the resize, so an oversized stream costs no allocation.
    if (count > kMaxWholeRead) TooLong(count, nullptr);
    bytes.resize(static_cast<std::size_t>(count));
    const std::size_t got = ReadUpTo(stream, bytes);
    // Happens when the content shrinks after its length was taken; the caller gets an error, not a
    // zero-filled tail.
    if (got < bytes.size()) {
      throw fs::filesystem_error("stream ended after " + std::to_string(got) + " of " + std::to_string(count) + " bytes",
                                 std::make_error_code(std::errc::io_error));
    }
  } catch (...) {
    CloseQuietly(stream);
    throw;
  }
  stream.Close();
  return bytes;
}

Bytes FileTools::FileToBytes(const std::string& filePath) {
  auto stream = FileStream::OpenRead(filePath);
  // Checked here as well, so that the error names the file.
  if (const std::int64_t length = stream->Length(); length > kMaxWholeRead) {
    const fs::path path = filePath;
    TooLong(length, &path);
  }
  return StreamToBytes(*stream);
}

std::optional<std::string> FileTools::FileToString(const std::string& filePath) {
  return FileToString(filePath, Encoding::Utf8());
}

std::optional<std::string> FileTools::FileToString(const std::string& filePath, const Encoding& encoding) {
  // A missing file gives no value, which callers can tell from the empty string of an empty file.
  if (!IsExistFile(filePath)) return std::nullopt;
  const Bytes bytes = FileToBytes(filePath);
  // The mark proves the content is UTF-8, whatever encoding was passed, and is dropped from the
  // text.
  if (bytes.size() >= kBom.size() && std::equal(kBom.begin(), kBom.end(), bytes.begin())) {
    return Encoding::Utf8().Decode(std::span(bytes).subspan(kBom.size()));
  }
  return encoding.Decode(bytes);
}

// Copying, moving and deleting.

void FileTools::Copy(const std::string& sourceFilePath, const std::string& destFilePath) {
  // Replaces an existing destination file but does not create its directory.
  fs::copy_file(sourceFilePath, destFilePath, fs::copy_options::overwrite_existing);
}

void FileTools::Move(const std::string& sourceFilePath, const std::string& descDirectoryPath) {
  // A missing target directory ends the move without an error, and the source stays where it is.
  if (!IsExistDirectory(descDirectoryPath)) return;
  const fs::path source = sourceFilePath;
  const fs::path target = fs::path(descDirectoryPath) / source.filename();
  // Already there: deleting the "old" file first would delete the only copy.
  std::error_code ec;
  // ec may hold an error when the target does not exist yet; rename overwrites it before it is
  // read.
  if (fs::equivalent(source, target, ec)) return;
  // Checked first: a failed move must not have cost the file it was to replace.
  if (!IsExistFile(sourceFilePath)) {
    throw fs::filesystem_error("cannot move file", source, target, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // rename replaces a file at the target in one step, so it stays until the move succeeds.
  fs::rename(source, target, ec);
  // rename cannot cross file systems, so the content is copied instead. The target is deleted
  // beforehand because copy_file without options refuses an existing one, and the source goes
  // last, once the copy has succeeded.
  if (ec == std::errc::cross_device_link) {
    DeleteFile(target.string());
    fs::copy_file(source, target);
    fs::remove(source);
  } else if (ec) {
    throw fs::filesystem_error("cannot move file", source, target, ec);
  }
}

void FileTools::CopyDirectroy(const std::string& from, const std::string& to) {
  try {
    CopyTree(from, to, nullptr);
  } catch (const std::system_error&) {
    // ends the copy unreported; what was copied stays
  }
}

void FileTools::DeleteFile(const std::string& filePath) {
  std::error_code ec;
  // Does not follow links, so a link is removed itself, even a dangling one. Missing paths and
  // directories are passed over quietly, but a removal that fails throws.
  const fs::file_status s = fs::symlink_status(filePath, ec);
  if (ec || !fs::exists(s) || fs::is_directory(s)) return;
  fs::remove(filePath);
}

// Files go first, then each subdirectory by recursion, and last the directory itself, which has to
// be empty by then. The callback runs once after every removed file or link at any depth, not for
// directories.
void FileTools::DeleteDirectory(const std::string& directoryPath, const DeleteCallBack& deleteCallBack) {
  if (!IsExistDirectory(directoryPath)) return;
  const DeleteList list = ListForDelete(directoryPath);
  for (const fs::path& file : list.files) {
    std::error_code ec;
    // permissions follows links, so without this test the mode of a link's target would change.
    if (!fs::is_symlink(fs::symlink_status(file, ec))) {
      // A read-only mark would stop the delete on some hosts; a failure here shows below.
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    fs::remove(file);
    if (deleteCallBack) deleteCallBack();
  }
  for (const fs::path& dir : list.directories) DeleteDirectory(dir.string(), deleteCallBack);
  fs::remove(directoryPath);
}

// Empties the directory but keeps it; a missing one is ignored.
void FileTools::ClearDirectory(const std::string& directoryPath) {
  if (!IsExistDirectory(directoryPath)) return;
  const DeleteList list = ListForDelete(directoryPath);
  for (const fs::path& file : list.files) DeleteFile(file.string());
  for (const fs::path& dir : list.directories) DeleteDirectory(dir.string());
}

// Path pieces.

std::string FileTools::GetFileName(const std::string& filePath) { return fs::path(filePath).filename().string(); }

std::string FileTools::GetFileNameNoExtension(const std::string& filePath) {
  const std::string name = GetFileName(filePath);
  // Cuts at the first dot, while GetExtension starts at the last: "a.tar.gz" gives "a" here and
  // ".gz" there, so the two do not always rejoin to the full name. Without a dot, find returns
  // npos and the whole name stays.
  return name.substr(0, name.find('.'));
}

std::string FileTools::GetDirectoryName(const std::string& filePath) {
  // Trailing separators are trimmed because the filename of "a/b/" would be empty; this way it
  // gives "b". The last piece is returned whatever it is, so "a/b.txt" gives "b.txt".
  std::string trimmed = filePath;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
  const std::string name = fs::path(trimmed).filename().string();
  return name.empty() ? trimmed : name;  // the root names itself
}

std::string FileTools::GetExtension(const std::string& filePath) {
  const std::string name = GetFileName(filePath);
  const std::size_t dot = name.rfind('.');
  // The dot is part of the result, and a name that starts with its only dot, such as ".profile",
  // is returned whole.
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Digest.

std::string FileTools::GetMD5HashFromFile(const std::string& fileName) {
  try {
    return rt::Md5::ToHex(rt::Md5::OfFile(fileName));
  } catch (const std::exception& e) {
    // Whatever standard exception the digest raises, callers see a runtime_error carrying its
    // message.
    throw std::runtime_error(std::string("GetMD5HashFromFile() fail,error:") + e.what());
  }
}

}  // namespace game
