#pragma once
// What the game's scene-level tests do between frames: make a call where the screens'
// buttons make theirs, ask what the audio recorder heard, ask whether a screen is up.

#include <cstdint>
#include <string>
#include <vector>

#include "rt/Audio.h"
#include "rt/GameObject.h"
#include "rt/Runtime.h"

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

}  // namespace gametest
