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
  for (size_t i = 0; i < whole.size(); i += 7) md5.Update(std::string_view(whole).substr(i, 7));
  EXPECT_EQ(rt::Md5::ToHex(md5.Final()), kVectors[6].hex);

  md5.Update(std::string_view("abc"));
  EXPECT_EQ(rt::Md5::ToHex(md5.Final()), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(rt::Md5::ToHex(md5.Final()), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(Md5Test, ToHexKeepsByteOrderAndLeadingZeros) {
  rt::Md5::Digest d{};
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 17);  // 00 11 22 .. FF
  EXPECT_EQ(rt::Md5::ToHex(d), "00112233445566778899AABBCCDDEEFF");
}

class Md5FileTest : public ::testing::Test {
 protected:
  fs::path Write(const char* name, const std::string& bytes) { return m_tmp.Write(name, bytes); }

  testsupport::TempDir m_tmp{"md5"};
  fs::path m_dir = m_tmp.Path();
};

TEST_F(Md5FileTest, FileDigestCoversEveryByteAcrossReadBuffers) {
  for (size_t size : {size_t{0}, rt::Md5::kReadBuffer, 3 * rt::Md5::kReadBuffer + 7}) {
    std::string bytes(size, '\0');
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
