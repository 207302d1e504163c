/*
 * Checks an MD5 class against published digests and against itself. Fixed inputs go through the
 * one-shot call, then the same inputs are fed in pieces through Update and Final, so buffering
 * between calls is compared with hashing in one go. Digests are compared as upper-case hex text,
 * which has a test of its own with a hand-made digest. The file tests write bytes to a temporary
 * folder and expect the digest of the same bytes in memory, or an exception.
 */
#include "rt/data/Md5.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Vector {
  const char* input;
  const char* hex;
};

// The test suite of RFC 1321, appendix A.5, plus one everyday sentence.
const Vector kVectors[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
    {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6"},
};

TEST(Md5Test, KnownInputsGiveTheirDigests) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(rt::Md5::ToHex(rt::Md5::Of(std::string_view(v.input))), v.hex) << '"' << v.input << '"';
  }
}

TEST(Md5Test, PiecesGiveTheSameDigestAsTheWholeAndFinalStartsAfresh) {
  const std::string whole = kVectors[6].input;
  rt::Md5 md5;
  // The 80-byte input goes in as eleven pieces of 7 and a last one of 3, since substr stops at the
  // end. The piece starting at byte 63 straddles the 64-byte block boundary.
  for (size_t i = 0; i < whole.size(); i += 7) md5.Update(std::string_view(whole).substr(i, 7));
  EXPECT_EQ(rt::Md5::ToHex(md5.Final()), kVectors[6].hex);

  // The same object is used again without a reset. The second Final below has had no input since
  // the first, so it must give the digest of empty text.
  md5.Update(std::string_view("abc"));
  EXPECT_EQ(rt::Md5::ToHex(md5.Final()), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(rt::Md5::ToHex(md5.Final()), "D41D8CD98F00B204E9800998ECF8427E");
}

// The padding differs on either side of 56 and 64 bytes: the length then needs a block of its
// own. Fed whole and a byte at a time.
TEST(Md5Test, InputsAroundABlockBoundaryGiveTheirDigests) {
  const struct {
    size_t length;
    const char* hex;
  } cases[] = {
      {55, "EF1772B6DFF9A122358552954AD0DF65"},  {56, "3B0C8AC703F828B04C6C197006D17218"},
      {57, "652B906D60AF96844EBD21B674F35E93"},  {63, "B06521F39153D618550606BE297466D5"},
      {64, "014842D480B571495A4A0363793F7367"},  {65, "C743A45E0D2E6A95CB859ADAE0248435"},
      {119, "8A7BD0732ED6A28CE75F6DABC90E1613"}, {120, "5F61C0CCAD4CAC44C75FF505E1F1E537"},
      {128, "E510683B3F5FFE4093D021808BC6FF70"},
  };
  for (const auto& c : cases) {
    const std::string input(c.length, 'a');
    EXPECT_EQ(rt::Md5::ToHex(rt::Md5::Of(std::string_view(input))), c.hex) << c.length << " bytes";
    rt::Md5 md5;
    // The view points at the loop variable, so it is good only for this one call.
    for (char ch : input) md5.Update(std::string_view(&ch, 1));
    EXPECT_EQ(rt::Md5::ToHex(md5.Final()), c.hex) << c.length << " bytes, one at a time";
  }
}

TEST(Md5Test, ToHexKeepsByteOrderAndLeadingZeros) {
  rt::Md5::Digest d{};
  // The largest value is 15 * 17 = 255, so the cast loses nothing.
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 17);  // 00 11 22 .. FF
  EXPECT_EQ(rt::Md5::ToHex(d), "00112233445566778899AABBCCDDEEFF");
}

class Md5FileTest : public ::testing::Test {
 protected:
  fs::path Write(const char* name, const std::string& bytes) { return m_tmp.Write(name, bytes); }

  testsupport::TempDir m_tmp{"md5"};
  // Initialised from m_tmp, so it must stay declared after it.
  fs::path m_dir = m_tmp.Path();
};

TEST_F(Md5FileTest, FileDigestCoversEveryByteAcrossReadBuffers) {
  for (size_t size : {size_t{0}, rt::Md5::kReadBuffer, 3 * rt::Md5::kReadBuffer + 7}) {
    std::string bytes(size, '\0');
    // i * 31 alone repeats every 256 bytes; adding i / 251 breaks that period, so a buffer hashed
    // twice or out of turn is more likely to change the digest.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xFF);
    const fs::path p = Write("data.bin", bytes);
    EXPECT_EQ(rt::Md5::OfFile(p), rt::Md5::Of(std::string_view(bytes))) << size << " bytes";
  }
}

TEST_F(Md5FileTest, MissingFileOrDirectoryIsAnErrorNotAnEmptyDigest) {
  EXPECT_THROW(rt::Md5::OfFile(m_dir / "missing.bin"), fs::filesystem_error);
  EXPECT_THROW(rt::Md5::OfFile(m_dir), fs::filesystem_error);
}

}  // namespace
