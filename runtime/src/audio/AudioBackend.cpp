/*
 * Stands in for a sound device: it keeps a table of voices and a log of events, both timed by the
 * runtime's clock. No timer ends a voice; whether it has ended is worked out from its start and
 * clip length when someone asks. Calls that name a voice go through Live, which also drops it if
 * its time is up. A voice that runs out leaves no event, while stopping one that still plays does.
 */
#include "rt/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "rt/core/Runtime.h"

namespace rt {

const char* AudioEventKindName(AudioEventKind kind) {
  switch (kind) {
    case AudioEventKind::Play: return "play";
    case AudioEventKind::OneShot: return "one-shot";
    case AudioEventKind::Stop: return "stop";
    case AudioEventKind::Mute: return "mute";
    case AudioEventKind::Unmute: return "unmute";
  }
  return "?";
}

RecordingAudioBackend::RecordingAudioBackend(Runtime& runtime) : m_runtime(runtime) {
  m_voices.reserve(kVoiceRoom);  // more than a run has playing at once
}

bool RecordingAudioBackend::Ended(const Voice& v) const {
  const double length = v.clip.Length();
  // A clip of no length cannot be heard, looping or not.
  if (length <= 0) return true;
  // A 2 second clip started at 10 has ended from 12 on; a looping one goes on until it is stopped.
  return !v.loop && m_runtime.Now() - v.start >= length;
}

// The result points into m_voices, so it is good only until the table next grows or shrinks. Null
// covers both an unknown id and a voice that has just been found ended.
RecordingAudioBackend::Voice* RecordingAudioBackend::Live(VoiceId voice) {
  auto it = std::find_if(m_voices.begin(), m_voices.end(), [voice](const Voice& v) { return v.id == voice; });
  if (it == m_voices.end()) return nullptr;
  if (Ended(*it)) {
    m_voices.erase(it);
    return nullptr;
  }
  return &*it;
}

void RecordingAudioBackend::ForgetEnded() { std::erase_if(m_voices, [this](const Voice& v) { return Ended(v); }); }

// Voices keep an index in place of the name, so names are only ever appended: removing or
// reordering them would rename the voices that play.
uint32_t RecordingAudioBackend::NameIndex(std::string_view name) {
  for (size_t i = 0; i < m_names.size(); ++i)
    if (m_names[i] == name) return static_cast<uint32_t>(i);
  m_names.emplace_back(name);
  return static_cast<uint32_t>(m_names.size() - 1);
}

void RecordingAudioBackend::SetEventLimit(size_t limit) {
  m_eventLimit = limit;
  while (m_events.size() > m_eventLimit) m_events.pop_front();
}

void RecordingAudioBackend::Record(AudioEventKind kind, const Voice& v) {
  // Must come before the size check: with a limit of 0 that check holds for an empty log too, and
  // would pop from it.
  if (m_eventLimit == 0) return;
  if (m_events.size() >= m_eventLimit) m_events.pop_front();
  m_events.push_back({m_runtime.Now(), m_runtime.FrameCount(), kind, v.id, v.sourceId, v.objectId, m_names[v.name],
                      v.clip.Path(), v.muted});
}

VoiceId RecordingAudioBackend::Start(const VoiceRequest& request) {
  // Voices that ended by themselves go here, so the table stays as small as what plays.
  ForgetEnded();
  const VoiceId id = m_next++;
  Voice& v = m_voices.emplace_back(Voice{id, request.clip, m_runtime.Now(), request.loop, request.muted,
                                         request.source.sourceId, request.source.objectId,
                                         NameIndex(request.source.objectName)});
  Record(request.oneShot ? AudioEventKind::OneShot : AudioEventKind::Play, v);
  return id;
}

void RecordingAudioBackend::Stop(VoiceId voice) {
  Voice* v = Live(voice);
  if (!v) return;
  Record(AudioEventKind::Stop, *v);
  // Turns the pointer back into an iterator by its distance from the start of the table; v is
  // dangling afterwards.
  m_voices.erase(m_voices.begin() + (v - m_voices.data()));
}

void RecordingAudioBackend::SetMuted(VoiceId voice, bool muted) {
  Voice* v = Live(voice);
  // Setting the state a voice already has records nothing, so the log holds changes only.
  if (!v || v->muted == muted) return;
  // Set before recording, as the event copies the flag.
  v->muted = muted;
  Record(muted ? AudioEventKind::Mute : AudioEventKind::Unmute, *v);
}

bool RecordingAudioBackend::IsPlaying(VoiceId voice) { return Live(voice) != nullptr; }

double RecordingAudioBackend::Position(VoiceId voice) {
  const Voice* v = Live(voice);
  if (!v) return 0;
  const double played = m_runtime.Now() - v->start;
  // 5 seconds into a looping 2 second clip the position is 1. The divisor is above zero, because
  // Live treats a clip of no length as ended.
  return v->loop ? std::fmod(played, v->clip.Length()) : played;
}

bool RecordingAudioBackend::IsMuted(VoiceId voice) {
  const Voice* v = Live(voice);
  return v && v->muted;
}

size_t RecordingAudioBackend::PlayingCount() {
  ForgetEnded();
  return m_voices.size();
}

size_t RecordingAudioBackend::AudibleCount() {
  ForgetEnded();
  return static_cast<size_t>(std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return !v.muted; }));
}

// Counts only what is still in the log; events pushed out by the limit are gone.
size_t RecordingAudioBackend::Count(AudioEventKind kind) const {
  return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(), [kind](const AudioEvent& e) { return e.kind == kind; }));
}

}  // namespace rt
