// Sprite files: the PNG header (signature and IHDR chunk) that headless runs and the
// sprite loader read for a sprite's size.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCommon.h"
#include "rt/ui/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<rt::PngSize> png = rt::ReadPngSize(fuzz::AsText(data, size));
  if (png && (png->width <= 0 || png->height <= 0)) fuzz::Fail("a PNG header read as an empty or negative size");
  if (png && size < 24) fuzz::Fail("a size was read from fewer bytes than the header has");
  return 0;
}
