#pragma once
// What the game's scene-level tests do between frames: make a call where the screens'
// buttons make theirs, ask what the audio recorder heard, ask whether a screen is up, and
// at the end which errors a session logged.

#include <cstdint>
#include <string>
#include <vector>

#include "rt/audio/Audio.h"
#include "rt/core/GameObject.h"
#include "rt/core/Log.h"
#include "rt/core/Runtime.h"

namespace gametest {

constexpr float kFrame = 1.0f / 60.0f;

/// Runs fn inside the next frame, at the widget step, where the screens' buttons call the game.
template <class F>
void StepCalling(rt::Runtime& runtime, F fn) {
  runtime.SetWidgetStep([&] {
    fn();
    runtime.SetWidgetStep(nullptr);
  });
  runtime.Step(kFrame);
}

/// Frames at which the clip was started (music) or played once (sounds).
inline std::vector<uint64_t> PlayedFrames(rt::Runtime& runtime, const std::string& clip) {
  std::vector<uint64_t> frames;
  for (const auto& e : runtime.GetAudio().Recorder()->Events())
    if ((e.kind == rt::AudioEventKind::Play || e.kind == rt::AudioEventKind::OneShot) && e.clipPath == clip)
      frames.push_back(e.frame);
  return frames;
}

/// The active object of that name is shown (active with all its parents).
inline bool Shown(const char* name) {
  auto obj = rt::GameObject::Find(name);
  return obj && obj->ActiveInHierarchy();
}

/// The captured lines that are errors ("error: ..."), in order: a session that is to end
/// without any expects none.
inline std::vector<std::string> ErrorLines(const rt::LogCapture& log) {
  std::vector<std::string> errors;
  for (const std::string& line : log.Lines())
    if (line.starts_with("error: ")) errors.push_back(line);
  return errors;
}

}  // namespace gametest
