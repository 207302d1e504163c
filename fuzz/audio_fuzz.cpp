// Sound files: the input is written to a scratch file and read as the audio loader reads
// a clip's header (RIFF/WAVE or Ogg Vorbis, chosen by the first bytes).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCommon.h"
#include "rt/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path file = fuzz::ScratchDir() / "clip.bin";
  fuzz::WriteFile(file, fuzz::AsText(data, size));
  std::string why;
  std::optional<rt::AudioClipInfo> info = rt::ReadAudioClipInfo(file, &why);
  if (!info) {
    if (why.empty()) fuzz::Fail("a refused clip gives no reason");
    return 0;
  }
  if (info->sampleRate <= 0 || info->channels <= 0) fuzz::Fail("an accepted clip has no rate or no channels");
  if (!std::isfinite(info->length) || info->length < 0) fuzz::Fail("an accepted clip has a length that is no duration");
  return 0;
}
