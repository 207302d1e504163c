/*
 * Reads a picture's dimensions from the start of a PNG file and implements Sprite, a handle whose
 * path, file and size sit in one shared, constant block. UiSystem::LoadSprite passes the header
 * bytes to ReadPngSize and builds a Sprite from the result; Sprites::Load forwards to it through
 * the current runtime.
 */
#include "rt/ui/Sprite.h"

#include <cstdint>

#include "rt/core/Runtime.h"
#include "rt/ui/Ui.h"

namespace rt {

namespace {
uint32_t BigEndian32(std::string_view b, size_t at) {
  // Through unsigned char first, or a byte such as 0x80 could sign-extend and set the upper bits.
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}
}  // namespace

std::optional<PngSize> ReadPngSize(std::string_view header) {
  // Signature, then the IHDR chunk first: length 13, type, width, height.
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (header.size() < 24 || header.substr(0, 8) != kSignature) return std::nullopt;
  if (BigEndian32(header, 8) != 13 || header.substr(12, 4) != "IHDR") return std::nullopt;
  uint32_t w = BigEndian32(header, 16), h = BigEndian32(header, 20);
  // The format caps both at 2^31 - 1; zero is not an image.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
  return PngSize{static_cast<int>(w), static_cast<int>(h)};
}

Sprite::Sprite(std::string path, std::filesystem::path file, PngSize size)
    : m_data(std::make_shared<const Data>(Data{std::move(path), std::move(file), size})) {}

const std::string& Sprite::Path() const {
  // Static because a reference is returned: a sprite without data still needs a string that
  // outlives the call.
  static const std::string kNone;
  return m_data ? m_data->path : kNone;
}

const std::filesystem::path& Sprite::File() const {
  static const std::filesystem::path kNone;
  return m_data ? m_data->file : kNone;
}

Sprite Sprites::Load(std::string_view path) { return Runtime::Current().GetUi().LoadSprite(path); }

}  // namespace rt
