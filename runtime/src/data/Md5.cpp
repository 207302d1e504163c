#include "rt/data/Md5.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace rt {

struct Md5::State {
  EVP_MD_CTX* ctx = nullptr;
};

namespace {

void Check(int ok, const char* what) {
  if (ok != 1) throw std::runtime_error(std::string("MD5 digest failed in ") + what);
}

void Begin(EVP_MD_CTX* ctx) { Check(EVP_DigestInit_ex(ctx, EVP_md5(), nullptr), "init"); }

std::filesystem::filesystem_error FileError(const char* what, const std::filesystem::path& path, int err) {
  return std::filesystem::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

// Closes the file on every way out.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Md5::Md5() : m_state(std::make_unique<State>()) {
  m_state->ctx = EVP_MD_CTX_new();
  if (m_state->ctx == nullptr) throw std::bad_alloc();
  try {
    Begin(m_state->ctx);
  } catch (...) {
    EVP_MD_CTX_free(m_state->ctx);
    throw;
  }
}

Md5::~Md5() { EVP_MD_CTX_free(m_state->ctx); }

void Md5::Update(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  Check(EVP_DigestUpdate(m_state->ctx, bytes.data(), bytes.size()), "update");
}

void Md5::Update(std::string_view bytes) {
  Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Md5::Digest Md5::Final() {
  Digest digest{};
  unsigned int length = 0;
  Check(EVP_DigestFinal_ex(m_state->ctx, digest.data(), &length), "final");
  if (length != digest.size()) throw std::runtime_error("MD5 digest has an unexpected length");
  Begin(m_state->ctx);
  return digest;
}

Md5::Digest Md5::Of(std::span<const std::uint8_t> bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Final();
}

Md5::Digest Md5::Of(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.Final();
}

Md5::Digest Md5::OfFile(const std::filesystem::path& path) {
  // stdio rather than a stream: fread/ferror tell a read error (a directory, a failing
  // disk) from the end of the file, so a failure never passes for a short file.
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw FileError("cannot open file", path, errno != 0 ? errno : EIO);
  Md5 md5;
  std::vector<std::uint8_t> buffer(kReadBuffer);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    md5.Update(std::span(buffer.data(), got));
    if (got < buffer.size()) {
      if (std::ferror(file.get())) throw FileError("cannot read file", path, errno != 0 ? errno : EIO);
      if (std::feof(file.get())) break;
    }
  }
  return md5.Final();
}

std::string Md5::ToHex(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (std::uint8_t b : digest) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

}  // namespace rt
