// The game's file tools and digest on a fresh folder per test.
//
// Sections: the fixture (FileToolsTest); tests and listings; sizes and lines; creating and
// writing; reading whole content (TrickleStream); copying, moving, deleting; path pieces
// (FileToolsPathTest); digest.

#include "util/FileTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "rt/data/Md5.h"
#include "util/Encoding.h"
#include "util/Stream.h"

namespace fs = std::filesystem;
using game::Bytes;
using game::FileTools;

namespace {

// A literal reaches string_view through its terminator, so a NUL inside it would cut the bytes
// short. The big-file test passes a std::string instead, which keeps its length and its zero
// bytes.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A fresh directory per test, removed afterwards; paths are handed out as strings, the
// way callers of FileTools hold them.
class FileToolsTest : public ::testing::Test {
 protected:
  // A case that took the folder's rights away gives them back, so that it can go.
  void TearDown() override {
    // With an error_code a failed call is ignored instead of throwing out of the tear-down.
    // TearDown runs before the members are destroyed, so m_tmp has not yet gone when the rights
    // come back.
    std::error_code ec;
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  // Joins names and creates nothing, so tests also use it for paths that must not exist. rel has
  // to be relative: an absolute one would replace m_root in the join.
  std::string P(const std::string& rel) const { return (m_root / rel).string(); }
  // Tests pass nested names without making the folders first, and reuse a name to replace its
  // content. The returned path lets a call to Put stand directly as the argument of the function
  // under test.
  std::string Put(const std::string& rel, std::string_view bytes) { return m_tmp.Write(rel, bytes).string(); }
  // Binary mode keeps CR and LF as stored. A file that cannot be opened reads as "", so where
  // absence matters the tests ask fs::exists as well.
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names below m_root, sorted, so that host order does not matter.
  std::vector<std::string> Rel(std::vector<std::string> paths) const {
    // lexically_relative works on the text alone, and generic_string gives forward slashes on each
    // host. The sort goes by byte value, which puts a name starting with é (0xC3 in UTF-8) after
    // the ASCII ones; expected lists must follow that order.
    for (auto& p : paths) p = fs::path(p).lexically_relative(m_root).generic_string();
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  // a/1.txt a/2.log a/b/3.txt a/b/c/4.txt a/b/c/5.bin: five files in three levels.
  void MakeTree() {
    Put("a/1.txt", "one");
    Put("a/2.log", "two");
    Put("a/b/3.txt", "three");
    Put("a/b/c/4.txt", "four");
    Put("a/b/c/5.bin", "five");
  }

  // Has to stay above m_root: members are initialised in declaration order, and m_root's
  // initialiser calls m_tmp.Path().
  testsupport::TempDir m_tmp{"files"};
  fs::path m_root = m_tmp.Path();
};

// ---- tests and listings

TEST_F(FileToolsTest, EmptyAndContainsRulesIncludingMissingDirectories) {
  fs::create_directories(P("only-dirs/sub"));
  Put("a/x.txt", "x");
  Put("a/deep/y.log", "y");

  // Empty means without files: a missing folder passes, and so does only-dirs although it holds
  // the folder sub.
  EXPECT_TRUE(FileTools::IseEmptyDirectory(P("missing")));
  EXPECT_TRUE(FileTools::IseEmptyDirectory(P("only-dirs")));
  EXPECT_FALSE(FileTools::IseEmptyDirectory(P("a")));

  // For a missing folder the two-argument form answers true while the three-argument form answers
  // false with either flag, so leaving the flag out is not the same as passing false.
  EXPECT_TRUE(FileTools::Contains(P("missing"), "*"));
  EXPECT_FALSE(FileTools::Contains(P("missing"), "*", false));
  EXPECT_FALSE(FileTools::Contains(P("missing"), "*", true));
  EXPECT_TRUE(FileTools::Contains(P("a"), "*.txt"));
  EXPECT_FALSE(FileTools::Contains(P("a"), "*.log"));
  EXPECT_FALSE(FileTools::Contains(P("a"), "*.log", false));
  EXPECT_TRUE(FileTools::Contains(P("a"), "*.log", true));
  EXPECT_FALSE(FileTools::Contains(P("only-dirs"), "*", true)) << "directories are no files";

  EXPECT_TRUE(FileTools::IsExistFile(P("a/x.txt")));
  EXPECT_FALSE(FileTools::IsExistFile(P("a")));
  EXPECT_TRUE(FileTools::IsExistDirectory(P("a")));
  EXPECT_FALSE(FileTools::IsExistDirectory(P("a/x.txt")));
}

TEST_F(FileToolsTest, ListingsMatchPatternsDirectlyOrBelow) {
  MakeTree();
  Put("a/ab.txt", "");
  Put("a/é.txt", "");  // '?' is one character, not one byte
  fs::create_directories(P("a/bc"));

  struct Case {
    const char* pattern;
    bool below;
    std::vector<std::string> files;
  };
  // Patterns are held against the whole file name and not the path: "a*t" would also fit the path
  // a/1.txt, yet ab.txt is the one match wanted. The file lists are in the order Rel sorts them.
  const Case cases[] = {
      {"*", false, {"a/1.txt", "a/2.log", "a/ab.txt", "a/é.txt"}},
      {"*.txt", false, {"a/1.txt", "a/ab.txt", "a/é.txt"}},
      {"?.txt", false, {"a/1.txt", "a/é.txt"}},
      {"a*t", false, {"a/ab.txt"}},
      {"*.txt", true, {"a/1.txt", "a/ab.txt", "a/b/3.txt", "a/b/c/4.txt", "a/é.txt"}},
      {"*5*", true, {"a/b/c/5.bin"}},
      {"nothing", true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rel(FileTools::GetFileNames(P("a"), c.pattern, c.below)), c.files) << c.pattern << " " << c.below;
  }
  EXPECT_EQ(Rel(FileTools::GetFileNames(P("a"))), cases[0].files);
  EXPECT_EQ(Rel(FileTools::GetDirectories(P("a"))), (std::vector<std::string>{"a/b", "a/bc"}));
  // "c" has to match the complete name, so a/bc is not listed although it contains a c.
  EXPECT_EQ(Rel(FileTools::GetDirectories(P("a"), "c", true)), (std::vector<std::string>{"a/b/c"}));
  EXPECT_EQ(Rel(FileTools::GetDirectories(P("a"), "b*", false)), (std::vector<std::string>{"a/b", "a/bc"}));
  // Counts files at all depths and leaves folders out: five from MakeTree plus ab.txt and é.txt
  // make 7, and the empty a/bc adds nothing.
  EXPECT_EQ(FileTools::GetFilesCount(fs::directory_entry(P("a"))), 7);
}

TEST_F(FileToolsTest, ListingEntriesJoinTheGivenPathSoRelativeStaysRelative) {
  Put("d/f.txt", "");
  // fs::relative starts from the current directory, so the relative name resolves wherever the
  // test is run from.
  const std::string rel = fs::relative(m_root / "d").string();
  ASSERT_TRUE(fs::path(rel).is_relative());
  EXPECT_EQ(FileTools::GetFileNames(rel), std::vector<std::string>{(fs::path(rel) / "f.txt").string()});
  // A separator already at the end must not be doubled in the joined result.
  EXPECT_EQ(FileTools::GetFileNames(rel + "/"), std::vector<std::string>{(fs::path(rel) / "f.txt").string()});
}

TEST_F(FileToolsTest, ListingAMissingDirectoryIsFileNotFound) {
  // Caught by hand because EXPECT_THROW checks the type alone, and the error code matters here
  // too. Unlike the emptiness and Contains checks above, a listing does not treat a missing folder
  // as a normal answer.
  try {
    FileTools::GetFileNames(P("missing"));
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
  EXPECT_THROW(FileTools::GetDirectories(P("missing")), fs::filesystem_error);
  EXPECT_THROW(FileTools::GetFilesCount(fs::directory_entry(P("missing"))), fs::filesystem_error);
}

// ---- sizes and lines

TEST_F(FileToolsTest, SizesInBytesKilobytesAndMegabytes) {
  const std::string kb = Put("kb.bin", std::string(1536, 'k'));
  // 1 << 19 is 524288 bytes, half of 1024 × 1024, so the expected 0.5 shows both the binary unit
  // and that the fraction is kept. Likewise 1536 / 1024 gives 1.5.
  const std::string mb = Put("mb.bin", std::string(1 << 19, 'm'));
  EXPECT_EQ(FileTools::GetFileSize(kb), 1536);
  EXPECT_DOUBLE_EQ(FileTools::GetFileSizeByKB(kb), 1.5);
  EXPECT_DOUBLE_EQ(FileTools::GetFileSizeByMB(mb), 0.5);
  EXPECT_THROW(FileTools::GetFileSize(P("missing")), fs::filesystem_error);
}

TEST_F(FileToolsTest, LineCountEndsLinesAtLfCrOrCrlfAndCountsAnOpenLastLine) {
  struct Case {
    std::string text;
    int lines;
  };
  // In "\r\r\n" the first CR ends one line by itself and the CRLF ends the second, hence 2. A
  // complete three-byte mark is not content and gives 0, while its first two bytes alone are
  // ordinary content and form one open line.
  const Case cases[] = {
      {"", 0},           {"a", 1},           {"a\n", 1},         {"a\nb", 2},   {"a\r\nb\r\n", 2},
      {"a\rb\r", 2},     {"\r\r\n", 2},      {"\n\n", 2},        {"\r\n\n", 2}, {"\xEF\xBB\xBF", 0},
      {"\xEF\xBB\xBFx", 1}, {"\xEF\xBB", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileTools::GetLineCount(Put("lines.txt", c.text)), c.lines) << testing::PrintToString(c.text);
  }
  // A CRLF split across two read pieces is still one line end.
  std::string big(64 * 1024 - 1, 'x');
  // The 65535 x's fill offsets 0 to 65534, so CR is the last byte of the first 64 KiB and LF the
  // first of the next. Counting the two separately would give 3 lines instead of 2.
  big += "\r\nlast";
  EXPECT_EQ(FileTools::GetLineCount(Put("big.txt", big)), 2);
  EXPECT_THROW(FileTools::GetLineCount(P("missing")), fs::filesystem_error);
}

// ---- creating and writing

TEST_F(FileToolsTest, CreateFileMakesParentsAndNeverTouchesAnExistingFile) {
  const std::string nested = P("x/y/z/new.bin");
  FileTools::CreateFile(nested, B("abc"));
  EXPECT_EQ(Read(nested), "abc");
  FileTools::CreateFile(nested, B("overwritten?"));
  EXPECT_EQ(Read(nested), "abc");
  // Without content the call must not empty an existing file either.
  FileTools::CreateFile(nested);
  EXPECT_EQ(Read(nested), "abc");

  FileTools::CreateFile(P("p/q/empty.txt"));
  EXPECT_TRUE(FileTools::IsExistFile(P("p/q/empty.txt")));
  EXPECT_EQ(fs::file_size(P("p/q/empty.txt")), 0u);
  FileTools::CreateDirectory(P("m/n/o"));
  FileTools::CreateDirectory(P("m/n/o"));
  EXPECT_TRUE(FileTools::IsExistDirectory(P("m/n/o")));
}

TEST_F(FileToolsTest, CreateFileWithAnEncodingReplacesContentOrFailsBeforeTouchingAnything) {
  const std::string f = Put("text.txt", "a much longer old content");
  // Given an encoding, the call replaces what is there, unlike the byte form above. The old text
  // is longer than the new one, so a tail left behind would show.
  EXPECT_TRUE(FileTools::CreateFile(f, "new", "UTF-8"));
  EXPECT_EQ(Read(f), "new");
  // The text comes in as UTF-8. The two bytes of é become the single byte E9, and the three bytes
  // of the euro sign, which Latin-1 lacks, become one '?' per character and not per byte.
  EXPECT_TRUE(FileTools::CreateFile(P("enc/latin.txt"), "caf\xC3\xA9 \xE2\x82\xAC", "latin1"));
  EXPECT_EQ(Read(P("enc/latin.txt")), "caf\xE9 ?");
  EXPECT_TRUE(FileTools::CreateFile(P("enc/ascii.txt"), "caf\xC3\xA9", "us-ascii"));
  EXPECT_EQ(Read(P("enc/ascii.txt")), "caf?");

  // The encoding name has to be resolved before the parent folders are made or the file is opened;
  // otherwise the folder "never" would be left behind, or the old content of f lost.
  EXPECT_THROW(FileTools::CreateFile(P("never/made.txt"), "x", "klingon-8"), std::invalid_argument);
  EXPECT_FALSE(fs::exists(P("never")));
  EXPECT_THROW(FileTools::CreateFile(f, "x", "klingon-8"), std::invalid_argument);
  EXPECT_EQ(Read(f), "new");
}

TEST_F(FileToolsTest, WriteFileWritesOverTheStartWhileSaveReplaces) {
  const std::string w = Put("w.bin", "0123456789");
  const std::string s = Put("s.bin", "0123456789");
  // Three bytes go over "012" and the other seven stay, giving "abc3456789"; Save with the same
  // bytes leaves just "abc".
  FileTools::WriteFile(w, B("abc"));
  EXPECT_TRUE(FileTools::Save(s, B("abc")));
  EXPECT_EQ(Read(w), "abc3456789");
  EXPECT_EQ(Read(s), "abc");

  FileTools::WriteFile(P("fresh/w.bin"), B("new"));
  EXPECT_EQ(Read(P("fresh/w.bin")), "new");
  EXPECT_TRUE(FileTools::Save(P("fresh/s.bin"), B("new")));
  EXPECT_EQ(Read(P("fresh/s.bin")), "new");

  // No value means delete, and the answer is also true when the file has already gone.
  EXPECT_TRUE(FileTools::Save(s, std::nullopt));
  EXPECT_FALSE(fs::exists(s));
  EXPECT_TRUE(FileTools::Save(s, std::nullopt));
  EXPECT_FALSE(fs::exists(s));
}

TEST_F(FileToolsTest, SaveAnswersFalseWhenTheFileCannotBeRecreated) {
  const std::string f = Put("locked/f.bin", "old");
  fs::permissions(f, fs::perms::owner_read);
  // Opening for append tests the rights without cutting the file. A user such as root is not held
  // by the mode bits, so Save could succeed there and the case would prove nothing.
  if (std::ofstream(f, std::ios::app)) GTEST_SKIP() << "permissions do not bind this user";
  EXPECT_FALSE(FileTools::Save(f, B("new")));
  fs::permissions(f, fs::perms::owner_all);
  EXPECT_EQ(Read(f), "old");
}

TEST_F(FileToolsTest, TextWritesAppendsClearsAndReads) {
  const std::string f = P("t.txt");
  // A missing file gives nullopt, whereas a file that exists but is empty, as after ClearFile
  // below, gives an empty string.
  EXPECT_EQ(FileTools::FileToString(f), std::nullopt);
  FileTools::AppendText(f, "one");
  FileTools::AppendText(f, "\ntwo");
  EXPECT_EQ(FileTools::FileToString(f), "one\ntwo");
  FileTools::WriteText(f, "short");
  EXPECT_EQ(FileTools::FileToString(f), "short");
  FileTools::ClearFile(f);
  EXPECT_EQ(FileTools::FileToString(f), "");
  FileTools::ClearFile(P("cleared-new.txt"));
  EXPECT_TRUE(FileTools::IsExistFile(P("cleared-new.txt")));

  const auto& latin1 = game::Encoding::ByName("ISO-8859-1");
  EXPECT_EQ(FileTools::FileToString(Put("bom.txt", "\xEF\xBB\xBFh\xC3\xA9"), latin1), "h\xC3\xA9")
      << "a byte-order mark is dropped and means UTF-8";
  EXPECT_EQ(FileTools::FileToString(Put("l1.txt", "h\xE9"), latin1), "h\xC3\xA9");
  // FF cannot occur in UTF-8 and the final C3 lacks its second byte, so each turns into EF BF BD,
  // the replacement character. The literals are split because b is a hex digit and would otherwise
  // be read as part of the escape before it.
  EXPECT_EQ(FileTools::FileToString(Put("bad.txt", "a\xFF" "b\xC3")), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// ---- reading whole content

// Hands out at most `piece` bytes per request, as pipes and some file systems do.
class TrickleStream : public game::Stream {
 public:
  // A negative claimedLength reports the real size. Any other value is reported as given, which
  // lets a test promise more bytes than the stream holds.
  TrickleStream(Bytes data, size_t piece, int64_t claimedLength = -1)
      : m_data(std::move(data)), m_piece(piece), m_length(claimedLength < 0 ? int64_t(m_data.size()) : claimedLength) {}
  int64_t Length() override { return m_length; }
  int64_t Position() override { return int64_t(m_pos); }
  // Returns the smallest of the room in the buffer, the piece size and what is left, so 0 marks
  // the end. m_pos must not pass m_data.size(), or the unsigned subtraction would wrap; Seek does
  // not check this.
  size_t Read(std::span<uint8_t> buffer) override {
    ++reads;
    const size_t n = std::min({buffer.size(), m_piece, m_data.size() - m_pos});
    std::copy_n(m_data.begin() + std::ptrdiff_t(m_pos), n, buffer.begin());
    m_pos += n;
    return n;
  }
  void Write(std::span<const uint8_t>) override {}
  void Flush() override {}
  void Close() override { ++closes; }
  void Seek(size_t pos) { m_pos = pos; }

  int reads = 0;
  int closes = 0;

 private:
  // Has to stay above m_length, whose initialiser reads the size of m_data after the bytes have
  // been moved in.
  Bytes m_data;
  size_t m_piece;
  int64_t m_length;
  size_t m_pos = 0;
};

TEST_F(FileToolsTest, StreamToBytesReadsUntilEverythingIsInAndCloses) {
  Bytes data(1000);
  // Neighbouring bytes differ, so a piece stored at the wrong offset shows up. At 37 bytes a
  // request, 1000 bytes need at least 28 reads.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  TrickleStream s(data, 37);
  EXPECT_EQ(FileTools::StreamToBytes(s), data);
  EXPECT_GT(s.reads, 1);
  EXPECT_EQ(s.closes, 1);

  TrickleStream fromMiddle(data, 37);
  fromMiddle.Seek(900);
  EXPECT_EQ(FileTools::StreamToBytes(fromMiddle), Bytes(data.begin() + 900, data.end()))
      << "the rest of the stream, not zeros in place of the bytes before the position";
}

TEST_F(FileToolsTest, StreamToBytesFailsRatherThanCutShortAndStillCloses) {
  // Holds 3 bytes but claims 10: the reads give 2, then 1, then 0, and the message has to name
  // both counts.
  TrickleStream endsEarly(B("abc"), 2, 10);
  try {
    FileTools::StreamToBytes(endsEarly);
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_NE(std::string(e.what()).find("3 of 10"), std::string::npos) << e.what();
  }
  EXPECT_EQ(endsEarly.closes, 1);

  // The claimed length alone, one above the limit, has to trigger the refusal; the stream really
  // holds three bytes.
  TrickleStream huge(B("abc"), 2, FileTools::kMaxWholeRead + 1);
  try {
    FileTools::StreamToBytes(huge);
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_too_large);
  }
  EXPECT_EQ(huge.reads, 0) << "refused before anything is allocated or read";
  EXPECT_EQ(huge.closes, 1);
}

TEST_F(FileToolsTest, FileToBytesReadsAFileOfManyReadPieces) {
  std::string bytes(200 * 1024 + 3, '\0');
  // 251 does not divide a power-of-two buffer size, so the pattern sits differently in each such
  // piece and a swapped or repeated one would be noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i % 251);
  EXPECT_EQ(FileTools::FileToBytes(Put("big.bin", bytes)), B(bytes));
  EXPECT_EQ(FileTools::FileToBytes(Put("empty.bin", "")), Bytes{});
  EXPECT_THROW(FileTools::FileToBytes(P("missing.bin")), fs::filesystem_error);
  EXPECT_THROW(FileTools::FileToBytes(m_root.string()), fs::filesystem_error);
}

// A sparse file: 2 GiB + 1 of length, next to no disk. Nothing here reads its content.
TEST_F(FileToolsTest, FilesOfTwoGibibytesAreRefusedNeverCutOrWrapped) {
  const std::string f = Put("huge.bin", "");
  // This is 2^31 + 1, which a signed 32-bit integer cannot hold; cut to 32 bits it would come out
  // as -2147483647.
  const std::uintmax_t length = std::uintmax_t(1) << 31 | 1;
  std::error_code ec;
  fs::resize_file(f, length, ec);
  if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();

  try {
    FileTools::GetFileSize(f);
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::value_too_large);
  }
  // The kilobyte form returns a double, so it still answers for a length that GetFileSize has to
  // refuse.
  EXPECT_DOUBLE_EQ(FileTools::GetFileSizeByKB(f), double(length) / 1024);
  try {
    FileTools::FileToBytes(f);
    FAIL() << "no error";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_too_large);
    EXPECT_EQ(e.path1(), f);
  }
  EXPECT_THROW(FileTools::FileToString(f), fs::filesystem_error);
}

// ---- copying, moving, deleting

TEST_F(FileToolsTest, CopyOverwritesAndMoveReplacesInsideTheDirectory) {
  const std::string src = Put("src.txt", "new");
  const std::string dst = Put("dst.txt", "old and longer");
  FileTools::Copy(src, dst);
  EXPECT_EQ(Read(dst), "new");
  EXPECT_THROW(FileTools::Copy(P("missing"), dst), fs::filesystem_error);

  Put("into/src.txt", "old");
  // The second argument is the destination folder, and the file keeps its own name inside it.
  FileTools::Move(src, P("into"));
  EXPECT_FALSE(fs::exists(src));
  EXPECT_EQ(Read(P("into/src.txt")), "new");

  const std::string stays = Put("stays.txt", "s");
  // A destination folder that does not exist is neither created nor reported: the call returns and
  // the source stays in place.
  FileTools::Move(stays, P("no-such-dir"));
  EXPECT_EQ(Read(stays), "s");
}

// The file of the same name in the destination goes only when the move itself succeeds.
TEST_F(FileToolsTest, AMoveThatFailsLeavesTheDestinationFileAlone) {
  fs::create_directories(P("dir-source"));
  // Two ways to fail: a source that does not exist, and a folder whose name is taken by a regular
  // file in the destination.
  for (const char* source : {"missing.txt", "dir-source"}) {
    const std::string kept = Put(std::string("into/") + source, "kept");
    EXPECT_THROW(FileTools::Move(P(source), P("into")), fs::filesystem_error) << source;
    EXPECT_EQ(Read(kept), "kept") << source;
  }
  EXPECT_TRUE(FileTools::IsExistDirectory(P("dir-source")));
}

TEST_F(FileToolsTest, MovingAFileIntoItsOwnDirectoryKeepsIt) {
  const std::string f = Put("d/f.txt", "only copy");
  // Source and target are the same file here, so removing the target first would destroy the
  // content. The second call spells the same folder with a trailing separator, which a plain text
  // comparison would miss.
  FileTools::Move(f, P("d"));
  FileTools::Move(f, P("d/"));
  EXPECT_EQ(Read(f), "only copy");
}

TEST_F(FileToolsTest, DirectoryCopyIsTheSameWithOrWithoutATrailingSeparator) {
  MakeTree();
  // The stale files make two of the destinations exist beforehand and show that copying
  // overwrites; new/deeper has to be created by the copy itself.
  Put("plain/1.txt", "stale");
  Put("slash/1.txt", "stale");
  FileTools::CopyDirectroy(P("a"), P("plain"));
  FileTools::CopyDirectroy(P("a"), P("slash") + "/");
  FileTools::CopyDirectroy(P("a"), P("new/deeper"));

  const std::vector<std::string> want{"1.txt", "2.log", "b/3.txt", "b/c/4.txt", "b/c/5.bin"};
  for (const char* dest : {"plain", "slash", "new/deeper"}) {
    std::vector<std::string> got;
    for (const auto& e : fs::recursive_directory_iterator(m_root / dest)) {
      if (!e.is_directory()) got.push_back(e.path().lexically_relative(m_root / dest).generic_string());
    }
    std::sort(got.begin(), got.end());
    // Compares the complete listing, so a surplus file or an extra folder level fails as well as a
    // missing file.
    EXPECT_EQ(got, want) << dest;
    EXPECT_EQ(Read(P(std::string(dest) + "/1.txt")), "one") << dest;
    EXPECT_EQ(Read(P(std::string(dest) + "/b/c/5.bin")), "five") << dest;
  }
}

TEST_F(FileToolsTest, DirectoryCopyFailuresEndQuietlyAndACopyIntoItselfStops) {
  EXPECT_NO_THROW(FileTools::CopyDirectroy(P("missing"), P("out")));
  EXPECT_NO_THROW(FileTools::CopyDirectroy(P("missing"), ""));

  Put("a/1.txt", "one");
  Put("a/b/2.txt", "two");
  // The destination lies inside the source, so a walk that picked up its own output would nest
  // copy within copy.
  FileTools::CopyDirectroy(P("a"), P("a/b/copy"));
  EXPECT_EQ(Read(P("a/b/copy/1.txt")), "one");
  EXPECT_EQ(Read(P("a/b/copy/b/2.txt")), "two");
  EXPECT_FALSE(fs::exists(P("a/b/copy/b/copy"))) << "the copy is not copied into itself";
}

TEST_F(FileToolsTest, DeleteDirectoryCallsBackOncePerFileOnAThreeLevelTree) {
  MakeTree();
  fs::permissions(P("a/b/3.txt"), fs::perms::owner_read);  // read-only marks do not stop it
  int calls = 0;
  FileTools::DeleteDirectory(P("a"), [&] { ++calls; });
  // One call for each of the five files; the folders a, a/b and a/b/c are not reported.
  EXPECT_EQ(calls, 5);
  EXPECT_FALSE(fs::exists(P("a")));

  // Deleting a folder that has already gone is no error and does not call back.
  EXPECT_NO_THROW(FileTools::DeleteDirectory(P("a"), [&] { ++calls; }));
  EXPECT_EQ(calls, 5);
  Put("q/r/s.txt", "");
  FileTools::DeleteDirectory(P("q"));
  EXPECT_FALSE(fs::exists(P("q")));
}

TEST_F(FileToolsTest, DeletingATreeRemovesLinksButNotWhatTheyPointTo) {
  Put("outside/keep.txt", "keep");
  Put("tree/own.txt", "");
  std::error_code ec;
  fs::create_directory_symlink(m_root / "outside", m_root / "tree" / "link", ec);
  if (ec) GTEST_SKIP() << "no links here: " << ec.message();
  int calls = 0;
  FileTools::DeleteDirectory(P("tree"), [&] { ++calls; });
  EXPECT_FALSE(fs::exists(P("tree")));
  // own.txt and the link count once each. A walk that followed the link would also have reported
  // keep.txt and deleted it.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Read(P("outside/keep.txt")), "keep");
}

TEST_F(FileToolsTest, ClearDirectoryEmptiesButKeepsTheDirectory) {
  MakeTree();
  FileTools::ClearDirectory(P("a"));
  EXPECT_TRUE(FileTools::IsExistDirectory(P("a")));
  EXPECT_TRUE(fs::is_empty(P("a")));
  EXPECT_NO_THROW(FileTools::ClearDirectory(P("missing")));

  const std::string f = Put("f.txt", "");
  FileTools::DeleteFile(f);
  EXPECT_FALSE(fs::exists(f));
  EXPECT_NO_THROW(FileTools::DeleteFile(f));
}

// ---- path pieces

TEST(FileToolsPathTest, PiecesOfPaths) {
  struct Case {
    const char* path;
    const char* name;
    const char* noExtension;
    const char* directoryName;
    const char* extension;
  };
  // The name without extension ends at the first dot while the extension starts at the last, so
  // archive.tar.gz gives "archive" and ".gz", and ".profile" gives "" and ".profile".
  // GetDirectoryName returns the last named piece, not the parent: "a/b/" gives "b" although its
  // file name is empty.
  const Case cases[] = {
      {"dir/file.txt", "file.txt", "file", "file.txt", ".txt"},
      {"/a/b/archive.tar.gz", "archive.tar.gz", "archive", "archive.tar.gz", ".gz"},
      {".profile", ".profile", "", ".profile", ".profile"},
      {"dir/README", "README", "README", "README", ""},
      {"a/b/", "", "", "b", ""},
      {"name.", "name.", "name", "name.", "."},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileTools::GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(FileTools::GetFileNameNoExtension(c.path), c.noExtension) << c.path;
    EXPECT_EQ(FileTools::GetDirectoryName(c.path), c.directoryName) << c.path;
    EXPECT_EQ(FileTools::GetExtension(c.path), c.extension) << c.path;
  }
  // The constant is CRLF on each host, not the platform's own line end.
  EXPECT_EQ(FileTools::NewLine, "\r\n");
}

// ---- digest

TEST_F(FileToolsTest, Md5OfEmptyFileAndOfAFileLargerThanOneReadBuffer) {
  EXPECT_EQ(FileTools::GetMD5HashFromFile(Put("empty.bin", "")), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(FileTools::GetMD5HashFromFile(Put("abc.txt", "abc")), "900150983CD24FB0D6963F7D28E17F72");

  // Two full buffers and five bytes more, so the digest has to carry its state across reads and
  // take in a short last piece. The expected value comes from hashing the same bytes in memory.
  std::string big(2 * rt::Md5::kReadBuffer + 5, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 13) >> 3);
  EXPECT_EQ(FileTools::GetMD5HashFromFile(Put("big.bin", big)), rt::Md5::ToHex(rt::Md5::Of(std::string_view(big))));
  // Stated independently: 1 MiB of zero bytes.
  EXPECT_EQ(FileTools::GetMD5HashFromFile(Put("zeros.bin", std::string(1 << 20, '\0'))),
            "B6D81B360A5672D80C27430F39153E2C");
}

TEST_F(FileToolsTest, Md5FailureCarriesTheUnderlyingMessage) {
  const std::string missing = P("missing.bin");
  std::string underlying;
  try {
    // Asks the digest directly for its own message, so the test does not depend on how the host
    // words the error.
    rt::Md5::OfFile(missing);
  } catch (const std::exception& e) {
    underlying = e.what();
  }
  // If OfFile did not throw, the text would still be empty and the comparison below would check
  // the prefix alone.
  ASSERT_FALSE(underlying.empty());
  try {
    FileTools::GetMD5HashFromFile(missing);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "GetMD5HashFromFile() fail,error:" + underlying);
  }
}

}  // namespace
