// Audio clips by path, sources and the recording backend. Sound files are written by the
// tests into a fresh assets folder, so each case says exactly which bytes it reads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "rt/audio/Audio.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"
#include "rt/data/Assets.h"
#include "rt/data/Template.h"

namespace {

using namespace rt;
namespace fs = std::filesystem;

// About 0.0167 s a step, which the 0.02 tolerance on the rounded positions below just covers.
constexpr float kDt = 1.0f / 60.0f;

// Low byte first, as RIFF and Ogg store their numbers: 0x1234 is appended as 34 12. Bits above the
// sixteenth are dropped.
void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low half goes first to keep the whole number little-endian: 0x11223344 becomes 44 33 22 11.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// The size field holds the body length without the pad byte that keeps chunks on even offsets. A
// body of "abc" states size 3 but takes 12 bytes in all: id, size, three letters and the pad.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string c = id;
  Put32(c, static_cast<uint32_t>(body.size()));
  c += body;
  if (body.size() & 1) c.push_back('\0');
  return c;
}
// The byte rate and frame size are derived from the other values, so the header agrees with
// itself: 8000 Hz stereo at 16 bits gives 32000 bytes per second and 4 bytes per frame.
std::string FmtChunk(uint32_t format, uint32_t channels, uint32_t rate, uint32_t bits) {
  std::string f;
  Put16(f, format);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * channels * bits / 8);
  Put16(f, channels * bits / 8);
  Put16(f, bits);
  return Chunk("fmt ", f);
}
/// A RIFF/WAVE file of the given chunks.
std::string Riff(const std::string& chunks, const char* form = "WAVE") {
  std::string r = "RIFF";
  // The RIFF size counts the four-letter form and the chunks, but not the eight bytes of "RIFF"
  // and the size itself.
  Put32(r, static_cast<uint32_t>(4 + chunks.size()));
  return r + form + chunks;
}
/// A PCM file of `frames` silent frames.
std::string Wav(uint32_t rate, uint32_t channels, uint32_t bits, uint32_t frames) {
  // The clip length follows from the data size: 16000 stereo frames at 16 bits are 64000 bytes,
  // which last 2 s at 8000 frames per second.
  return Riff(FmtChunk(1, channels, rate, bits) + Chunk("data", std::string(frames * channels * bits / 8, '\0')));
}

// Ogg pages, with the checksum worked out bit by bit.
uint32_t Crc(const std::string& page) {
  // Ogg starts this CRC at zero, takes bits from the top and does not invert the result, so the
  // common zlib CRC-32 would not match.
  uint32_t crc = 0;
  for (unsigned char byte : page) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}
// Puts one whole packet on one page. The lacing count must fit in a byte, which limits the packet
// to 65024 bytes.
std::string OggPage(uint8_t type, uint64_t granule, uint32_t serial, uint32_t seq, const std::string& packet) {
  std::string p = "OggS";
  p.push_back('\0');
  p.push_back(static_cast<char>(type));
  Put32(p, static_cast<uint32_t>(granule));
  Put32(p, static_cast<uint32_t>(granule >> 32));
  Put32(p, serial);
  Put32(p, seq);
  // The checksum field stays zero until the CRC is known, because the CRC is defined over the page
  // with this field zeroed.
  Put32(p, 0);
  std::string lacing;
  size_t n = packet.size();
  // A value below 255 ends the packet, so a last one is needed even when it is zero: 300 bytes
  // give 255, 45 and exactly 255 bytes give 255, 0.
  for (; n >= 255; n -= 255) lacing.push_back(static_cast<char>(255));
  lacing.push_back(static_cast<char>(n));
  p.push_back(static_cast<char>(lacing.size()));
  p += lacing + packet;
  const uint32_t crc = Crc(p);
  // The field lies at byte 22, after the magic (4), version (1), type (1), granule (8), serial (4)
  // and sequence number (4), and is stored low byte first.
  for (int i = 0; i < 4; ++i) p[22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return p;
}
// Builds a 30-byte packet as long as the magic has six letters. Another six-letter magic changes
// only the codec tag and keeps the layout.
std::string VorbisId(uint32_t channels, uint32_t rate, const char* magic = "vorbis") {
  std::string id = "\x01";
  id += magic;
  Put32(id, 0);
  id.push_back(static_cast<char>(channels));
  Put32(id, rate);
  for (int i = 0; i < 3; ++i) Put32(id, 0);
  id.push_back(static_cast<char>(0xB8));
  id.push_back('\x01');
  return id;
}
/// Identification page, a header page and one audio page ending at `frames`.
std::string Ogg(uint32_t rate, uint32_t channels, uint64_t frames) {
  // Type 2 marks the first page of the stream and 4 the last. The last page's granule is the
  // number of frames, so 44100 at a rate of 44100 makes a clip of 1 s. The three pages share a
  // serial and count up from 0.
  return OggPage(2, 0, 7, 0, VorbisId(channels, rate)) + OggPage(0, 0, 7, 1, "\x03vorbis-comments") +
         OggPage(4, frames, 7, 2, std::string(300, 'a'));
}

class AudioTest : public ::testing::Test {
 public:
  AudioTest() : runtime(Options(dir)) {
    Write("Audios/Musics/bgm.wav", Wav(8000, 2, 16, 16000));   // 2 s
    Write("Audios/Sounds/gold.wav", Wav(8000, 1, 8, 4000));    // 0.5 s
    Write("Audios/Sounds/jump.ogg", Ogg(44100, 1, 44100));     // 1 s
  }

  static RuntimeOptions Options(const fs::path& d) {
    RuntimeOptions o;
    o.assetsDir = d;
    return o;
  }
  void Write(const std::string& rel, const std::string& bytes) const { m_tmp.Write(rel, bytes); }
  AudioSource& MakeSource(const std::string& name = "Player") {
    return runtime.GetScene().CreateObject(name).AddComponent<AudioSource>();
  }
  // Usable only while the recording backend is in place, since Recorder() is null once another one
  // is plugged in.
  RecordingAudioBackend& Rec() { return *Runtime::Current().GetAudio().Recorder(); }
  AudioClip Clip(std::string_view path) { return runtime.GetAudio().LoadClip(path); }
  // Reduces each event to its kind and clip path, so a whole history compares as one list. Time,
  // source and muted state are left out and need the events themselves.
  std::vector<std::string> Kinds() {
    std::vector<std::string> out;
    for (const AudioEvent& e : Rec().Events()) out.push_back(std::string(AudioEventKindName(e.kind)) + " " + e.clipPath);
    return out;
  }

  testsupport::TempDir m_tmp{"audio"};  // outlives the runtime
  // Members are built in the order they are declared: the folder exists before its path is read
  // here, and the path is set before the runtime's options use it.
  fs::path dir = m_tmp.Path();
  Runtime runtime;
};

TEST_F(AudioTest, NewSourceHasTheDefaultsAndTheTypeItsFields) {
  AudioSource& s = MakeSource();
  EXPECT_FALSE(s.Mute());
  EXPECT_FALSE(s.Loop());
  EXPECT_FALSE(s.PlayOnEnable());
  EXPECT_FALSE(s.Clip());
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.PlaybackPosition(), 0.0);

  const ComponentType* type = runtime.GetTypes().Find("AudioSource");
  ASSERT_NE(type, nullptr);
  // Templates set a source through these field names, as the Music prefab further down does.
  for (const char* f : {"clip", "mute", "loop", "playOnEnable"}) EXPECT_NE(type->FindField(f), nullptr) << f;
  // Recorded events name their source by id, so two sources must not share one.
  EXPECT_NE(MakeSource().Id(), s.Id());
}

TEST_F(AudioTest, PlayOnEnableWithoutAClipPlaysNothingAndLaterPlayLoops) {
  // How the music source is set up: flags first, the clip comes later.
  AudioSource& music = MakeSource("Sound");
  music.SetPlayOnEnable(true);
  music.SetLoop(true);
  // Going off and on again enables the source with its flag set but no clip, which must leave no
  // event at all.
  music.GetGameObject().SetActive(false);
  music.GetGameObject().SetActive(true);
  EXPECT_TRUE(Rec().Events().empty());

  music.SetClip(Clip("Audios/Musics/bgm"));
  EXPECT_TRUE(Rec().Events().empty()) << "setting the clip does not play it";
  music.Play();
  runtime.Simulate(5.0f, kDt);
  EXPECT_TRUE(music.IsPlaying());
  // Play was called before any frame had run, so the clock equals the time played. The 2 s clip
  // has wrapped twice after 5 s and stands near 1 s.
  EXPECT_NEAR(music.PlaybackPosition(), std::fmod(runtime.Now(), 2.0), 1e-9);
  EXPECT_EQ(Kinds(), std::vector<std::string>{"play Audios/Musics/bgm"});
}

TEST_F(AudioTest, ConfiguredSourcePlaysWhenEnabledAndStopsWhenDisabled) {
  Write("Music.prefab.json", R"({"name": "Music", "components": [
      {"type": "AudioSource", "clip": "Audios/Musics/bgm", "loop": true, "playOnEnable": true}]})");
  // One frame first, so that the frame and time in the event below are told apart from their zero
  // start values.
  runtime.Step(kDt);
  // The play event is there as soon as this returns, without another step, so the template's
  // fields have to be set before the source is enabled.
  GameObject& obj = Instantiate(*runtime.GetAssets().LoadTemplate("Music"), nullptr);
  AudioSource& s = *obj.GetComponent<AudioSource>();
  EXPECT_TRUE(s.Loop());
  EXPECT_EQ(s.Clip().Path(), "Audios/Musics/bgm");
  ASSERT_EQ(Rec().Events().size(), 1u);
  const AudioEvent& e = Rec().Events()[0];
  EXPECT_EQ(e.kind, AudioEventKind::Play);
  EXPECT_EQ(e.frame, 1u);
  EXPECT_DOUBLE_EQ(e.time, runtime.Now());
  EXPECT_EQ(e.objectName, "Music");
  EXPECT_EQ(e.objectId, obj.InstanceId());
  EXPECT_EQ(e.sourceId, s.Id());
  EXPECT_FALSE(e.muted);

  runtime.Simulate(0.5f, kDt);
  obj.SetActive(false);
  EXPECT_FALSE(s.IsPlaying());
  obj.SetActive(true);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_NEAR(s.PlaybackPosition(), 0.0, 1e-9) << "enabled again, it starts from the start";
  // Disabling the component alone logs a stop just as deactivating its object did, hence the two
  // play and stop pairs.
  s.SetEnabled(false);
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"play Audios/Musics/bgm", "stop Audios/Musics/bgm",
                                               "play Audios/Musics/bgm", "stop Audios/Musics/bgm"}));
  Destroy(obj);
  runtime.Step(kDt);
  EXPECT_EQ(Rec().PlayingCount(), 0u);
}

TEST_F(AudioTest, OnceClipEndsAfterItsLengthAndALoopingOnePlaysOn) {
  struct Case {
    bool loop;
    float after;
    bool playing;
    double position;
  };
  // The gold clip lasts 0.5 s. Played once, it is still on at 0.4 s and has ended by 0.55 s, when
  // its position reads 0. Looping, 1.3 s is two full rounds and 0.3 s of the third.
  for (const Case& c : {Case{false, 0.4f, true, 0.4}, Case{false, 0.55f, false, 0.0}, Case{true, 0.4f, true, 0.4},
                        Case{true, 1.3f, true, 0.3}}) {
    AudioSource& s = MakeSource();
    s.SetLoop(c.loop);
    s.SetClip(Clip("Audios/Sounds/gold"));
    s.Play();
    const double start = runtime.Now();
    runtime.Simulate(c.after, kDt);
    // Simulate moves in whole frames, so the time really played is taken from the clock for the
    // exact check. The table's rounded position gets the wider tolerance.
    const double played = runtime.Now() - start;
    EXPECT_EQ(s.IsPlaying(), c.playing) << c.loop << " " << c.after;
    EXPECT_NEAR(s.PlaybackPosition(), c.playing ? std::fmod(played, 0.5) : 0.0, 1e-9);
    EXPECT_NEAR(s.PlaybackPosition(), c.position, 0.02);
    // The cases share one runtime, and a looping source would otherwise play on under the later
    // ones.
    s.Stop();
  }
}

TEST_F(AudioTest, PlayRestartsTheClipAndSetClipStopsTheOldOne) {
  AudioSource& s = MakeSource();
  s.SetClip(Clip("Audios/Musics/bgm"));
  s.Play();
  runtime.Simulate(1.0f, kDt);
  // Playing again ends the running voice before it starts a new one, which is where the first stop
  // in the expected list comes from.
  s.Play();
  EXPECT_NEAR(s.PlaybackPosition(), 0.0, 1e-9);
  s.SetClip(Clip("Audios/Musics/bgm"));  // the same clip: nothing changes
  EXPECT_TRUE(s.IsPlaying());
  // A different clip stops the old voice but does not start by itself, so no gold entry appears in
  // the list.
  s.SetClip(Clip("Audios/Sounds/gold"));
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"play Audios/Musics/bgm", "stop Audios/Musics/bgm",
                                               "play Audios/Musics/bgm", "stop Audios/Musics/bgm"}));
}

TEST_F(AudioTest, OneShotsOverlapAndLeaveTheClipAlone) {
  AudioSource& s = MakeSource();
  s.SetClip(Clip("Audios/Musics/bgm"));
  s.Play();
  const AudioClip gold = Clip("Audios/Sounds/gold");
  s.PlayOneShot(gold);
  // Half the length of the gold clip, so the first one-shot still sounds when the second starts.
  runtime.Simulate(0.25f, kDt);
  s.PlayOneShot(gold);
  s.PlayOneShot(Clip("Audios/Sounds/jump"));
  s.PlayOneShot(AudioClip());  // none: nothing
  EXPECT_EQ(s.Clip().Path(), "Audios/Musics/bgm");
  EXPECT_TRUE(s.IsPlayingClip());
  EXPECT_EQ(s.OneShotsPlaying(), 3);
  // The three one-shots and the clip itself. The empty clip added neither a voice nor an event.
  EXPECT_EQ(Rec().AudibleCount(), 4u);
  EXPECT_EQ(Rec().Count(AudioEventKind::OneShot), 3u);

  runtime.Simulate(0.4f, kDt);  // the first gold has ended, the second and the jump go on
  EXPECT_EQ(s.OneShotsPlaying(), 2);
  // The jump began 1.1 s ago and lasts 1 s, so the longest one-shot is over too.
  runtime.Simulate(0.7f, kDt);
  EXPECT_EQ(s.OneShotsPlaying(), 0);
  EXPECT_TRUE(s.IsPlaying()) << "the clip plays on";
  EXPECT_EQ(Rec().Count(AudioEventKind::Stop), 0u) << "ending by itself is no stop";
}

TEST_F(AudioTest, TheEventLogKeepsOnlyItsLimitWhileVoicesPlayOn) {
  AudioSource& s = MakeSource();
  const AudioClip gold = Clip("Audios/Sounds/gold");
  for (int i = 0; i < 3; ++i) s.PlayOneShot(gold);
  // Lowering the limit trims the log at once: three events are held and the oldest is dropped
  // without waiting for a new one.
  Rec().SetEventLimit(2);
  EXPECT_EQ(Rec().Events().size(), 2u) << "the oldest go first";
  s.PlayOneShot(Clip("Audios/Sounds/jump"));
  ASSERT_EQ(Rec().Events().size(), 2u);
  EXPECT_EQ(Rec().Events().back().clipPath, "Audios/Sounds/jump");

  Rec().SetEventLimit(0);
  s.PlayOneShot(gold);
  EXPECT_TRUE(Rec().Events().empty());
  // Three golds, the jump and one more gold. No time has passed, so none has ended, and neither
  // the trimmed log nor the zero limit affects the count.
  EXPECT_EQ(s.OneShotsPlaying(), 5) << "an unrecorded voice still plays";
}

TEST_F(AudioTest, MuteSilencesEverythingAndUnmuteHearsItWhereItIs) {
  AudioSource& s = MakeSource();
  s.SetLoop(true);
  s.SetClip(Clip("Audios/Musics/bgm"));
  s.Play();
  runtime.Simulate(0.5f, kDt);
  s.PlayOneShot(Clip("Audios/Sounds/jump"));
  runtime.Simulate(0.25f, kDt);

  s.SetMute(true);
  EXPECT_TRUE(s.Mute());
  // A muted voice still counts as playing. Only the audible count drops.
  EXPECT_EQ(Rec().PlayingCount(), 2u);
  EXPECT_EQ(Rec().AudibleCount(), 0u) << "the one-shot in progress is silenced too";
  s.PlayOneShot(Clip("Audios/Sounds/gold"));
  EXPECT_TRUE(Rec().Events().back().muted) << "a one-shot on a muted source starts silent";
  const double before = s.PlaybackPosition();
  const double mutedAt = runtime.Now();
  // Long enough for the 0.5 s gold to end unheard, while the jump, 0.25 s in when muted, reaches
  // about 0.85 s of its 1 s.
  runtime.Simulate(0.6f, kDt);
  s.SetMute(false);
  // The position goes from about 0.75 to 1.35 s, still inside the 2 s clip, so the sum needs no
  // wrapping.
  EXPECT_NEAR(s.PlaybackPosition(), before + (runtime.Now() - mutedAt), 1e-9) << "heard again where it is";
  EXPECT_EQ(s.OneShotsPlaying(), 1);  // the jump; the gold ended while muted
  EXPECT_EQ(Rec().AudibleCount(), 2u);
  s.SetMute(false);  // the present value: nothing
  // Mute and unmute are logged once per voice playing at that moment. The gold has neither: it
  // started already muted and had ended before the unmute.
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"play Audios/Musics/bgm", "one-shot Audios/Sounds/jump",
                                               "mute Audios/Musics/bgm", "mute Audios/Sounds/jump",
                                               "one-shot Audios/Sounds/gold", "unmute Audios/Musics/bgm",
                                               "unmute Audios/Sounds/jump"}));
}

// Plays its object's source, looping, as the object is torn down.
class LastWord : public Component {
  RT_COMPONENT(LastWord)

 public:
  // Needs an AudioSource on the same object. Looping is switched on so that a voice wrongly
  // started here could not run out by itself and hide the mistake.
  void OnDestroy() override {
    AudioSource& s = *GetGameObject().GetComponent<AudioSource>();
    s.SetLoop(true);
    s.Play();
    s.PlayOneShot(s.Clip());
  }
};

// A disabled source is silent: what it is asked to play then would go unheard by the rules
// above, and a looping voice started after its last stop would never end.
TEST_F(AudioTest, ASourceThatIsNotEnabledOnAnActiveObjectPlaysNothing) {
  AudioSource& disabled = MakeSource();
  AudioSource& inactive = MakeSource();
  for (AudioSource* s : {&disabled, &inactive}) {
    s->SetLoop(true);
    s->SetClip(Clip("Audios/Musics/bgm"));
  }
  // The two ways to be off are tried apart: a disabled component on an active object, and an
  // enabled component on an inactive one.
  disabled.SetEnabled(false);
  inactive.GetGameObject().SetActive(false);
  for (AudioSource* s : {&disabled, &inactive}) {
    s->Play();
    s->PlayOneShot(Clip("Audios/Sounds/gold"));
    EXPECT_FALSE(s->IsPlaying());
  }

  GameObject& dying = runtime.GetScene().CreateObject("Dying");
  dying.AddComponent<AudioSource>().SetClip(Clip("Audios/Musics/bgm"));
  dying.AddComponent<LastWord>();
  Destroy(dying);
  // Five times the length of the clip. A looping voice would still be playing after it, and the
  // empty event log shows that the one-shot did not start either.
  runtime.Simulate(10.0f, kDt);
  EXPECT_EQ(Rec().PlayingCount(), 0u);
  EXPECT_TRUE(Rec().Events().empty());
}

TEST_F(AudioTest, MissingClipIsNoneWithoutAMessageAndStaysCached) {
  LogCapture log;
  // A missing file, an empty path, one that climbs out of the assets folder and an absolute one
  // are all answered alike, with no clip and no log line.
  for (const char* path : {"Audios/Sounds/none", "", "../outside", "/etc/passwd"}) EXPECT_FALSE(Clip(path)) << path;
  EXPECT_TRUE(log.Lines().empty());

  // A miss is remembered: a file that appears later is not looked for again.
  Write("Audios/Sounds/none.wav", Wav(8000, 1, 8, 800));
  EXPECT_FALSE(Clip("Audios/Sounds/none"));
  runtime.GetAudio().ClearClipCache();
  EXPECT_TRUE(Clip("Audios/Sounds/none"));

  // A hit is the same shared clip each time; .ogg is tried after .wav.
  EXPECT_EQ(Clip("Audios/Sounds/gold"), Clip("Audios/Sounds/gold"));
  // Only jump.ogg exists under this name, so the format shows that the search went past the absent
  // .wav.
  EXPECT_EQ(AudioClip::Load("Audios/Sounds/jump").Format(), AudioFileFormat::OggVorbis);
}

TEST_F(AudioTest, DamagedClipIsNoneAndLoggedOnce) {
  // The explicit length is needed because the text holds zero bytes; without it the string would
  // end after the fifth byte.
  Write("Audios/Sounds/bad.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));  // cut inside fmt
  LogCapture log;
  EXPECT_FALSE(Clip("Audios/Sounds/bad"));
  // The failure is cached like a miss, so the file is not read and reported a second time.
  EXPECT_FALSE(Clip("Audios/Sounds/bad"));
  EXPECT_EQ(log.ErrorCount(), 1);
  EXPECT_TRUE(log.Contains("Audios/Sounds/bad.wav"));
}

TEST_F(AudioTest, HeadersAreReadFromWavAndOgg) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    AudioFileFormat format;
    int rate, channels;
    double length;
  };
  const std::string wav = Wav(8000, 1, 16, 4000);
  const std::string ogg = Ogg(44100, 2, 22050);
  std::string badCrc = ogg;
  // Byte 40 is the lowest byte of the sample rate: the packet starts at 28 and the rate 12 bytes
  // into it. The flip turns 44100 into a believable 44101, so only the checksum gives it away.
  badCrc[40] ^= 1;
  // The audio page is no longer whole, which leaves the header page before it as the last one. Its
  // granule is 0, hence the length of 0.
  std::string lastCut = ogg.substr(0, ogg.size() - 10);
  // Eight bytes last 2 s as mono 8-bit at 4 Hz, and 1 s as stereo 32-bit at 1 Hz, where one frame
  // takes all eight.
  std::string data = Chunk("data", std::string(8, '\0'));
  // The LIST body has three bytes, so a reader that forgets the pad byte misses the fmt chunk. The
  // wav cut by 4000 bytes still states 8000 bytes of data, but the 4000 present make 0.25 s. A
  // rate of 0x80000000 is the first value too large for a 32-bit signed int.
  const std::vector<Case> cases = {
      {"wav mono 16-bit", wav, true, AudioFileFormat::Wav, 8000, 1, 0.5},
      {"wav stereo 24-bit", Wav(48000, 2, 24, 24000), true, AudioFileFormat::Wav, 48000, 2, 0.5},
      {"wav with odd-sized unknown chunk first",
       Riff(Chunk("LIST", "abc") + FmtChunk(1, 1, 4, 8) + data), true, AudioFileFormat::Wav, 4, 1, 2.0},
      {"wav data before fmt", Riff(data + FmtChunk(3, 2, 1, 32)), true, AudioFileFormat::Wav, 1, 2, 1.0},
      {"wav data size larger than the file", wav.substr(0, wav.size() - 4000), true, AudioFileFormat::Wav, 8000, 1,
       0.25},
      {"wav truncated in fmt", wav.substr(0, 24), false, {}, 0, 0, 0},
      {"wav without data", Riff(FmtChunk(1, 1, 8000, 8)), false, {}, 0, 0, 0},
      {"wav compressed", Riff(FmtChunk(2, 1, 8000, 4) + data), false, {}, 0, 0, 0},
      {"wav no channels", Riff(FmtChunk(1, 0, 8000, 8) + data), false, {}, 0, 0, 0},
      {"wav rate beyond an int", Riff(FmtChunk(1, 1, 0x80000000u, 8) + data), false, {}, 0, 0, 0},
      {"riff but not wave", Riff(data, "AVI "), false, {}, 0, 0, 0},
      {"wrong magic", "RIFX" + wav.substr(4), false, {}, 0, 0, 0},
      {"empty", "", false, {}, 0, 0, 0},
      {"ogg vorbis", ogg, true, AudioFileFormat::OggVorbis, 44100, 2, 0.5},
      {"ogg last page cut: the last whole page counts", lastCut, true, AudioFileFormat::OggVorbis, 44100, 2, 0.0},
      {"ogg bad checksum", badCrc, false, {}, 0, 0, 0},
      {"ogg rate beyond an int", Ogg(0xFFFFFFFFu, 2, 22050), false, {}, 0, 0, 0},
      {"ogg truncated first page", ogg.substr(0, 40), false, {}, 0, 0, 0},
      {"ogg not vorbis", OggPage(2, 0, 7, 0, VorbisId(2, 48000, "opusxx")) + OggPage(4, 480, 7, 1, "x"), false, {},
       0, 0, 0},
  };
  for (const Case& c : cases) {
    // The same neutral name serves both formats, so the reader has to tell them apart by content
    // and not by extension.
    Write("case.bin", c.bytes);
    std::string why;
    const auto info = ReadAudioClipInfo(dir / "case.bin", &why);
    // An assertion, because the checks below dereference the result.
    ASSERT_EQ(info.has_value(), c.ok) << c.name << ": " << why;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(info->format, c.format) << c.name;
    EXPECT_EQ(info->sampleRate, c.rate) << c.name;
    EXPECT_EQ(info->channels, c.channels) << c.name;
    EXPECT_DOUBLE_EQ(info->length, c.length) << c.name;
  }
}

// A backend plugged in from outside sees every call; voices of the old one read as ended.
class CountingBackend : public AudioBackend {
 public:
  VoiceId Start(const VoiceRequest& r) override {
    calls.push_back("start " + r.clip.Path() + (r.loop ? " loop" : "") + (r.muted ? " muted" : ""));
    // Ids count up from 1, so the expected calls can name the clip's voice 1 and the one-shot's
    // voice 2.
    return ++next;
  }
  void Stop(VoiceId v) override { calls.push_back("stop " + std::to_string(v)); }
  void SetMuted(VoiceId v, bool m) override { calls.push_back((m ? "mute " : "unmute ") + std::to_string(v)); }
  // Voices here never end by themselves, so both are still there to be stopped when the source
  // stops.
  bool IsPlaying(VoiceId) override { return true; }
  double Position(VoiceId) override { return 0.25; }
  // A reference to the test's own list, which must outlive the backend because the runtime owns
  // and destroys that.
  std::vector<std::string>& calls;
  VoiceId next = 0;
  explicit CountingBackend(std::vector<std::string>& c) : calls(c) {}
};

TEST_F(AudioTest, ABackendCanBePluggedIn) {
  AudioSource& s = MakeSource();
  s.SetClip(Clip("Audios/Musics/bgm"));
  s.Play();
  std::vector<std::string> calls;
  // The music that was playing is not carried over: the new backend hears nothing until the next
  // Play.
  runtime.GetAudio().SetBackend(std::make_unique<CountingBackend>(calls));
  EXPECT_EQ(runtime.GetAudio().Recorder(), nullptr);
  EXPECT_FALSE(s.IsPlaying()) << "the old backend's voice went with it";

  s.SetLoop(true);
  s.Play();
  s.SetMute(true);
  s.PlayOneShot(Clip("Audios/Sounds/gold"));
  // The fixed value can only come from the backend, so the source asks it and does not keep time
  // itself.
  EXPECT_DOUBLE_EQ(s.PlaybackPosition(), 0.25);
  // Stop ends the source's one-shots along with its clip, hence both "stop 1" and "stop 2".
  s.Stop();
  EXPECT_EQ(calls, (std::vector<std::string>{"start Audios/Musics/bgm loop", "mute 1",
                                             "start Audios/Sounds/gold muted", "stop 1", "stop 2"}));
  // Null puts a recording backend back, so there is one to play on again.
  runtime.GetAudio().SetBackend(nullptr);
  EXPECT_NE(runtime.GetAudio().Recorder(), nullptr);
}

}  // namespace

namespace {
TEST_F(AudioTest, TheRecorderFollowsEachVoiceByItsOwnIdWhileOthersStartAndStop) {
  // Voices of two sources on objects with long names, started, stopped and muted out of
  // order: every event names its own voice, source and object.
  AudioSource& a = MakeSource("a source with a long object name");
  AudioSource& b = MakeSource("another source, another long name");
  const AudioClip gold = Clip("Audios/Sounds/gold");
  a.SetClip(Clip("Audios/Musics/bgm"));
  a.Play();
  b.PlayOneShot(gold);
  b.PlayOneShot(Clip("Audios/Sounds/jump"));
  // Ends the voice that started first while two later ones play on, so a recorder that finds
  // voices by their place in a list would mix them up from here.
  a.Stop();
  b.SetMute(true);
  // The gold ends at 0.5 s, and the jump has 0.4 s left.
  runtime.Simulate(0.6f, kDt);  // gold ends, jump plays on
  b.PlayOneShot(gold);
  // Three starts, one stop, a mute for each of the two voices of b, and the last one-shot.
  // Asserted because the loop indexes up to this count.
  ASSERT_EQ(Rec().Events().size(), 7u);
  struct Seen {
    AudioEventKind kind;
    const AudioSource* source;
    const char* clip;
  };
  const Seen want[] = {{AudioEventKind::Play, &a, "Audios/Musics/bgm"},   {AudioEventKind::OneShot, &b, "Audios/Sounds/gold"},
                       {AudioEventKind::OneShot, &b, "Audios/Sounds/jump"}, {AudioEventKind::Stop, &a, "Audios/Musics/bgm"},
                       {AudioEventKind::Mute, &b, "Audios/Sounds/gold"},    {AudioEventKind::Mute, &b, "Audios/Sounds/jump"},
                       {AudioEventKind::OneShot, &b, "Audios/Sounds/gold"}};
  const std::deque<AudioEvent>& events = Rec().Events();
  for (size_t i = 0; i < std::size(want); ++i) {
    const AudioEvent& e = events[i];
    EXPECT_EQ(e.kind, want[i].kind) << i;
    EXPECT_EQ(e.sourceId, want[i].source->Id()) << i;
    EXPECT_EQ(e.objectName, want[i].source->GetGameObject().Name()) << i;
    EXPECT_EQ(e.clipPath, want[i].clip) << i;
  }
  // A mute event carries the id its voice was given at the start: events 1 and 4 are the first
  // gold, 2 and 5 the jump.
  EXPECT_EQ(events[1].voice, events[4].voice);
  EXPECT_EQ(events[2].voice, events[5].voice);
  EXPECT_EQ(Rec().PlayingCount(), 2u) << "the jump and the new gold";
  EXPECT_EQ(Rec().AudibleCount(), 0u) << "both on the muted source";
  EXPECT_TRUE(events.back().muted);
}
}  // namespace
