#include "rt/window/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "rt/core/Log.h"

namespace rt::window {

namespace {

using Backend = SdlMixerAudioBackend;

// The mixer is one per process, and its end-of-channel hook takes no user data: so the end
// counts live here. The hook runs on the audio thread; it only bumps a counter.
std::array<std::atomic<uint32_t>, Backend::kChannels> g_ended{};
std::atomic<bool> g_open{false};

void OnChannelFinished(int channel) {
  if (channel >= 0 && channel < Backend::kChannels) g_ended[static_cast<size_t>(channel)].fetch_add(1, std::memory_order_release);
}

uint32_t EndCount(int channel) { return g_ended[static_cast<size_t>(channel)].load(std::memory_order_acquire); }

bool OpenMixer(std::string& why) {
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, Backend::kBufferFrames) == 0) return true;
  why = SDL_GetError();
  return false;
}

// True on a Linux machine where no sound can be reached at all: no sound card, no sound
// server and no ALSA configuration that could lead to one. Probing there finds nothing and
// costs up to a tenth of a second before the first frame (undoing the failed ALSA start
// waits for its device watcher), so the silent driver is taken at once. A driver named in
// SDL_AUDIODRIVER is always tried.
bool NoSoundReachable() {
#if defined(__linux__) && !defined(__ANDROID__)
  if (SDL_GetHint(SDL_HINT_AUDIODRIVER) != nullptr) return false;
  for (const char* server : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "JACK_DEFAULT_SERVER", "AUDIODEV"})
    if (std::getenv(server) != nullptr) return false;
  std::error_code ec;
  auto there = [&](const std::filesystem::path& p) { return std::filesystem::exists(p, ec); };
  if (there("/dev/snd") || there("/dev/dsp") || there("/etc/asound.conf")) return false;
  if (const char* home = std::getenv("HOME"); home != nullptr && there(std::filesystem::path(home) / ".asoundrc"))
    return false;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"))
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (there(std::filesystem::path(run) / socket)) return false;
  return true;
#else
  return false;
#endif
}

}  // namespace

std::unique_ptr<SdlMixerAudioBackend> SdlMixerAudioBackend::OpenLater() {
  if (g_open.exchange(true)) {
    Log::Error("audio: the mixer is already open");
    return nullptr;
  }
  return std::unique_ptr<SdlMixerAudioBackend>(new SdlMixerAudioBackend());
}

std::unique_ptr<SdlMixerAudioBackend> SdlMixerAudioBackend::Open() {
  std::unique_ptr<SdlMixerAudioBackend> self = OpenLater();
  if (!self || !self->OpenDevice()) return nullptr;
  return self;
}

bool SdlMixerAudioBackend::OpenDevice() {
  if (m_deviceTried) return m_deviceOpen;
  m_deviceTried = true;
  std::string why;
  bool ok = false;
  if (NoSoundReachable()) {
    why = "no sound card and no sound server";
  } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
  } else if (!OpenMixer(why)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    ok = true;
  }
  bool silent = false;
  if (!ok) {
    // No sound device (or a driver that is not there): the dummy driver keeps time, so
    // voices still end when they should. The override beats SDL_AUDIODRIVER for this
    // one init only; the hint goes back to the environment's value after.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool inited = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    std::string again;
    ok = inited;
    if (!ok) again = SDL_GetError();
    // Audio already held open by someone else keeps its driver through the init above.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (ok && (driver == nullptr || std::strcmp(driver, "dummy") != 0) && SDL_AudioInit("dummy") != 0) {
      again = SDL_GetError();
      ok = false;
    }
    if (ok && !OpenMixer(again)) ok = false;
    if (!ok) {
      if (inited) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      Log::Error("audio: cannot open sound (" + why + "; dummy driver: " + again + ")");
      return false;
    }
    silent = true;
    Log::Write("audio: no sound device (" + why + "), playing silently");
  }

  m_silent = silent;
  // Wav needs no decoder library; Ogg does. Without it an Ogg clip fails to load, logged once.
  Mix_Init(MIX_INIT_OGG);
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kLoopChannels);
  Mix_ChannelFinished(&OnChannelFinished);
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  const char* driver = SDL_GetCurrentAudioDriver();
  m_device = {driver ? driver : "", frequency, channels, format, kBufferFrames};
  m_deviceOpen = true;
  // What was asked for meanwhile and still plays, in the order it was asked for.
  std::vector<VoiceId> waiting;
  for (const auto& [id, voice] : m_waiting) waiting.push_back(id);
  std::sort(waiting.begin(), waiting.end());
  for (VoiceId id : waiting)
    if (const Waiting* voice = WaitingVoice(id)) StartOnMixer(id, voice->request);
  m_waiting.clear();
  return true;
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
  if (!m_deviceOpen) {
    g_open = false;
    return;
  }
  Mix_ChannelFinished(nullptr);
  Mix_HaltChannel(-1);
  // Only now that nothing plays can the samples go.
  for (auto& [file, chunk] : m_chunks)
    if (chunk) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_open = false;
}

double SdlMixerAudioBackend::PlayClock() const {
  if (m_paused) return m_clockBase;
  return m_clockBase + std::chrono::duration<double>(Clock::now() - m_resumedAt).count();
}

Mix_Chunk* SdlMixerAudioBackend::Chunk(const AudioClip& clip) {
  const std::string& file = clip.File().native();
  auto it = m_chunks.find(file);
  if (it != m_chunks.end()) return it->second;
  // Decoded once per file, to the device's format; a failure is kept too, so it is said once.
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) Log::Error("audio clip " + file + ": " + SDL_GetError());
  m_chunks.emplace(file, chunk);
  return chunk;
}

SdlMixerAudioBackend::Voice* SdlMixerAudioBackend::Live(VoiceId voice) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end()) return nullptr;
  if (EndCount(it->second.channel) != it->second.endMark) {
    Forget(voice);
    return nullptr;
  }
  return &it->second;
}

void SdlMixerAudioBackend::Forget(VoiceId voice) {
  auto it = m_voices.find(voice);
  if (it == m_voices.end()) return;
  auto& owner = m_owner[static_cast<size_t>(it->second.channel)];
  if (owner == voice) owner = 0;
  m_voices.erase(it);
}

int SdlMixerAudioBackend::PickChannel(bool loop) {
  const int first = loop ? 0 : kLoopChannels;
  const int last = loop ? kLoopChannels : kChannels;
  int oldest = first;
  for (int c = first; c < last; ++c) {
    const VoiceId owner = m_owner[static_cast<size_t>(c)];
    if (owner == 0 || !Live(owner)) return c;
    // Ids grow with time: the smallest is the voice that started first.
    if (owner < m_owner[static_cast<size_t>(oldest)]) oldest = c;
  }
  return oldest;
}

SdlMixerAudioBackend::Waiting* SdlMixerAudioBackend::WaitingVoice(VoiceId voice) {
  auto it = m_waiting.find(voice);
  if (it == m_waiting.end()) return nullptr;
  const Waiting& w = it->second;
  const bool ended = w.length <= 0 || (!w.request.loop && PlayClock() - w.start >= w.length);
  if (ended) {
    m_waiting.erase(it);
    return nullptr;
  }
  return &it->second;
}

VoiceId SdlMixerAudioBackend::Start(const VoiceRequest& request) {
  const VoiceId id = m_next++;
  if (m_deviceOpen) {
    StartOnMixer(id, request);
  } else if (request.clip) {
    Waiting& w = m_waiting[id];
    w.request = request;
    w.request.source.objectName = {};  // the object may be gone by the time it starts
    w.start = PlayClock();
    w.length = request.clip.Length();
  }
  return id;
}

void SdlMixerAudioBackend::StartOnMixer(VoiceId id, const VoiceRequest& request) {
  Mix_Chunk* chunk = request.clip ? Chunk(request.clip) : nullptr;
  // Nothing to hear: the voice ends at once, as a clip of no length does.
  if (!chunk || chunk->alen == 0) return;

  const int channel = PickChannel(request.loop);
  if (const VoiceId previous = m_owner[static_cast<size_t>(channel)]) Forget(previous);
  // Halting first settles the channel's end count: the hook for whatever played there has
  // run by the time this returns, so a later change can only be this voice's end.
  Mix_HaltChannel(channel);
  const uint32_t mark = EndCount(channel);
  Mix_Volume(channel, (request.muted || m_paused) ? 0 : MIX_MAX_VOLUME);
  if (Mix_PlayChannel(channel, chunk, request.loop ? -1 : 0) < 0) {
    Log::Error("audio: cannot play " + request.clip.Path() + ": " + SDL_GetError());
    return;
  }
  if (m_paused) {
    // Started while held: it waits with the rest (silenced for the moment before the pause).
    Mix_Pause(channel);
    if (!request.muted) Mix_Volume(channel, MIX_MAX_VOLUME);
  }
  const int bytesPerFrame = m_device.channels * static_cast<int>(SDL_AUDIO_BITSIZE(m_device.format) / 8);
  const double length = bytesPerFrame > 0 && m_device.frequency > 0
                            ? static_cast<double>(chunk->alen / static_cast<Uint32>(bytesPerFrame)) / m_device.frequency
                            : request.clip.Length();
  m_voices[id] = {channel, mark, PlayClock(), length, request.loop};
  m_owner[static_cast<size_t>(channel)] = id;
}

void SdlMixerAudioBackend::Stop(VoiceId voice) {
  if (m_waiting.erase(voice) != 0) return;
  const Voice* v = Live(voice);
  if (!v) return;
  const int channel = v->channel;
  Forget(voice);
  Mix_HaltChannel(channel);
}

void SdlMixerAudioBackend::SetMuted(VoiceId voice, bool muted) {
  if (Waiting* w = WaitingVoice(voice)) {
    w->request.muted = muted;
    return;
  }
  // The channel plays on at volume 0, so unmuting is heard where the clip is by then.
  if (const Voice* v = Live(voice)) Mix_Volume(v->channel, muted ? 0 : MIX_MAX_VOLUME);
}

bool SdlMixerAudioBackend::IsPlaying(VoiceId voice) { return WaitingVoice(voice) != nullptr || Live(voice) != nullptr; }

double SdlMixerAudioBackend::Position(VoiceId voice) {
  if (const Waiting* w = WaitingVoice(voice)) {
    const double played = std::max(0.0, PlayClock() - w->start);
    return w->request.loop ? std::fmod(played, w->length) : std::min(played, w->length);
  }
  const Voice* v = Live(voice);
  if (!v) return 0;
  const double played = std::max(0.0, PlayClock() - v->start);
  return v->loop ? std::fmod(played, v->length) : std::min(played, v->length);
}

void SdlMixerAudioBackend::PauseAll() {
  if (m_paused) return;
  m_clockBase = PlayClock();
  m_paused = true;
  if (m_deviceOpen) Mix_Pause(-1);
}

void SdlMixerAudioBackend::ResumeAll() {
  if (!m_paused) return;
  m_paused = false;
  m_resumedAt = Clock::now();
  if (m_deviceOpen) Mix_Resume(-1);
}

int SdlMixerAudioBackend::ChannelOf(VoiceId voice) {
  const Voice* v = Live(voice);
  return v ? v->channel : -1;
}

size_t SdlMixerAudioBackend::PlayingCount() {
  size_t n = 0;
  std::vector<VoiceId> waiting;
  for (const auto& [id, voice] : m_waiting) waiting.push_back(id);
  for (VoiceId id : waiting)
    if (WaitingVoice(id)) ++n;
  for (int c = 0; c < kChannels; ++c)
    if (const VoiceId owner = m_owner[static_cast<size_t>(c)]; owner != 0 && Live(owner)) ++n;
  return n;
}

}  // namespace rt::window
