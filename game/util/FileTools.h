#pragma once
// Static helpers over the host's file system: existence tests, listings, creating and
// writing files, reading whole files, copying, moving, deleting, path-name pieces and an
// MD5 digest of a file. Paths are split and joined with the host's own separators.
// Unless an operation says it answers with a value, a failure throws: a
// std::filesystem::filesystem_error naming the path, std::invalid_argument for an unknown
// encoding name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "util/Encoding.h"
#include "util/Stream.h"

namespace game {

class FileTools {
 public:
  FileTools() = delete;

  /// Carriage return and line feed. No operation here uses it.
  static inline const std::string NewLine{"\r\n"};
  /// Called by DeleteDirectory once for every file it deletes.
  using DeleteCallBack = std::function<void()>;
  /// The longest content, in bytes, that a whole read (FileToBytes, StreamToBytes,
  /// FileToString) takes; longer content is refused with an error, never cut short.
  static constexpr std::int64_t kMaxWholeRead = INT32_MAX;

  // Tests and queries.

  /// The directory exists; false on any failure.
  static bool IsExistDirectory(const std::string& directoryPath);
  /// A file (anything but a directory) exists there; false on any failure.
  static bool IsExistFile(const std::string& filePath);
  /// No files directly in the directory (subdirectories do not count); true on any failure,
  /// a missing directory included.
  static bool IseEmptyDirectory(const std::string& directoryPath);
  /// Some file directly in the directory matches the pattern; true on any failure, a
  /// missing directory included.
  static bool Contains(const std::string& directoryPath, const std::string& searchPattern);
  /// Some file directly in the directory (or anywhere below it, with isSearchChild)
  /// matches the pattern; false on any failure.
  static bool Contains(const std::string& directoryPath, const std::string& searchPattern, bool isSearchChild);
  /// Lines in the file: they end at LF, CR or CRLF, a last line without an ending counts,
  /// a leading UTF-8 byte-order mark is no content.
  static int GetLineCount(const std::string& filePath);
  /// Length in bytes. A file of 2 GiB or more does not fit the result: that is an error
  /// (value_too_large), never a cut or wrapped length.
  static int GetFileSize(const std::string& filePath);
  /// Length in bytes / 1024, unrounded (any length).
  static double GetFileSizeByKB(const std::string& filePath);
  /// Length in bytes / 1024², unrounded (any length).
  static double GetFileSizeByMB(const std::string& filePath);
  /// Files in that directory and, recursively, in all its subdirectories.
  static int GetFilesCount(const std::filesystem::directory_entry& dirInfo);

  // Listings: each entry is the given directory path joined with the entry's name, in the
  // order the host lists them. Patterns: '*' any run of characters, '?' one character.

  /// Every file directly in the directory. A missing directory throws (no_such_file_or_directory).
  static std::vector<std::string> GetFileNames(const std::string& directoryPath);
  /// Every file matching the pattern, directly in the directory or anywhere below it.
  static std::vector<std::string> GetFileNames(const std::string& directoryPath, const std::string& searchPattern,
                                               bool isSearchChild);
  /// The subdirectories directly in the directory.
  static std::vector<std::string> GetDirectories(const std::string& directoryPath);
  /// The subdirectories matching the pattern, directly in it or anywhere below it.
  static std::vector<std::string> GetDirectories(const std::string& directoryPath, const std::string& searchPattern,
                                                 bool isSearchChild);

  // Creation and writing.

  /// Creates the directory with any missing parents; nothing if it exists.
  static void CreateDirectory(const std::string& directoryPath);
  /// An empty file, with its parent directory; nothing if the file exists.
  static void CreateFile(const std::string& filePath);
  /// A new file holding exactly `buffer`, with its parent directory; an existing file is
  /// left as it is.
  static void CreateFile(const std::string& filePath, std::span<const std::uint8_t> buffer);
  /// Writes `s` in the encoding named `encode` as the file's whole content (creating the
  /// parent directory of a new file) and answers true. An unknown name throws before
  /// anything is touched.
  static bool CreateFile(const std::string& filePath, const std::string& s, const std::string& encode);
  /// Writes `buffer` over the first bytes of an existing file, keeping any longer tail;
  /// a missing file is made as by CreateFile(filePath, buffer).
  static void WriteFile(const std::string& filePath, std::span<const std::uint8_t> buffer);
  /// Absent bytes: deletes the file. Otherwise the file holds exactly `bytes` afterwards.
  /// False only when an existing file cannot be recreated; write errors throw.
  static bool Save(const std::string& path, std::optional<std::span<const std::uint8_t>> bytes);
  /// `content` (UTF-8) as the file's whole text, creating or replacing the file.
  static void WriteText(const std::string& filePath, const std::string& content);
  /// Appends `content` (UTF-8) to the file, which is made when missing.
  static void AppendText(const std::string& filePath, const std::string& content);
  /// Leaves an empty file there, whatever was in it.
  static void ClearFile(const std::string& filePath);

  // Reading.

  /// Every byte from the stream's position to its end; the stream is closed in every case.
  /// Throws when there are more than kMaxWholeRead of them, or when the stream ends early.
  static Bytes StreamToBytes(Stream& stream);
  /// Every byte of an existing file; more than kMaxWholeRead of them is an error.
  static Bytes FileToBytes(const std::string& filePath);
  /// FileToString(filePath, UTF-8).
  static std::optional<std::string> FileToString(const std::string& filePath);
  /// The file's text in `encoding`, as UTF-8; none (no error) when the file does not exist.
  /// A leading UTF-8 byte-order mark is dropped and says the rest is UTF-8.
  static std::optional<std::string> FileToString(const std::string& filePath, const Encoding& encoding);

  // Copying, moving and deleting.

  /// Copies the file, overwriting an existing destination.
  static void Copy(const std::string& sourceFilePath, const std::string& destFilePath);
  /// Moves the file into the directory (replacing a file of the same name there); nothing
  /// when the directory does not exist or the file is already there.
  static void Move(const std::string& sourceFilePath, const std::string& descDirectoryPath);
  /// Copies the directory's tree into `to` (made when missing), overwriting files. Any
  /// failure ends the copy silently; what was copied stays.
  static void CopyDirectroy(const std::string& from, const std::string& to);
  /// Deletes the file if it exists (a link itself, never what it points to).
  static void DeleteFile(const std::string& filePath);
  /// Deletes the directory and its whole tree, calling `deleteCallBack` (when given) once
  /// per deleted file. Links are deleted as files, not followed. Nothing if it is missing.
  static void DeleteDirectory(const std::string& directoryPath, const DeleteCallBack& deleteCallBack = {});
  /// Deletes everything in the directory; the directory itself stays.
  static void ClearDirectory(const std::string& directoryPath);

  // Path pieces (the path need not exist).

  /// The last component ("" when the path ends with a separator).
  static std::string GetFileName(const std::string& filePath);
  /// The last component up to its first "." (".profile" gives "").
  static std::string GetFileNameNoExtension(const std::string& filePath);
  /// The last component, trailing separators ignored: for a file path, the file's own name.
  static std::string GetDirectoryName(const std::string& filePath);
  /// The last component from its last "." on, dot included; "" when it has none.
  static std::string GetExtension(const std::string& filePath);

  // Digest.

  /// MD5 of the file's whole content as 32 upper-case hex digits. Any failure throws
  /// std::runtime_error("GetMD5HashFromFile() fail,error:" + the underlying message).
  static std::string GetMD5HashFromFile(const std::string& fileName);
};

}  // namespace game
