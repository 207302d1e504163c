#pragma once
// Sprites: images loaded by resource path ("UI/Shop_Gold" is <assets>/UI/Shop_Gold.png).
// Headless runs only read the PNG header for the size; the window decodes the pixels
// from the file when it draws.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

/// Width and height of a PNG, in pixels.
struct PngSize {
  /// Pixels across.
  int width = 0;
  /// Pixels down.
  int height = 0;
  bool operator==(const PngSize&) const = default;
};

/// The size from the first bytes of a PNG file (signature and IHDR chunk, 24 bytes);
/// nullopt for anything that is not a PNG or has a zero or too large size.
std::optional<PngSize> ReadPngSize(std::string_view header);

/// A shared handle to a loaded sprite, or none. Copies share the sprite; `==` is identity.
class Sprite {
 public:
  /// None.
  Sprite() = default;
  /// A sprite of the given size read from `file` (the loader makes these).
  Sprite(std::string path, std::filesystem::path file, PngSize size);

  /// False for none.
  explicit operator bool() const { return m_data != nullptr; }
  /// The resource path it was loaded by; empty for none.
  const std::string& Path() const;
  /// The PNG file the window decodes; empty for none.
  const std::filesystem::path& File() const;
  /// Width in pixels; 0 for none.
  int Width() const { return m_data ? m_data->size.width : 0; }
  /// Height in pixels; 0 for none.
  int Height() const { return m_data ? m_data->size.height : 0; }

  /// Same sprite (both none, or the same loaded one).
  bool operator==(const Sprite& other) const { return m_data == other.m_data; }

 private:
  struct Data {
    std::string path;
    std::filesystem::path file;
    PngSize size;
  };
  std::shared_ptr<const Data> m_data;
};

/// Sprites of the current runtime, loaded on first use and cached.
class Sprites {
 public:
  /// The sprite at <path>.png below the assets folder, or none (missing, not a PNG, or a
  /// path that leaves the folder; logged once per path).
  static Sprite Load(std::string_view path);
};

}  // namespace rt
