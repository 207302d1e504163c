// Animation clips (<path>.clip.json): read by the clip parser, then an accepted clip is
// played and sampled on an object whose descendants carry the clip's track paths, as the
// animation step does. A refused clip is an AnimationClipError; anything else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "FuzzCommon.h"
#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"
#include "rt/core/Transform.h"
#include "rt/motion/Animation.h"

namespace {

constexpr size_t kMaxBoundTracks = 16;

rt::Runtime& Shared() {
  return fuzz::SharedRuntime({}, [](rt::Runtime& r) { rt::RegisterAnimationTypes(r.GetTypes()); });
}

// Makes the objects along a track path ("Body/FootL") below the root.
void MakePath(rt::Scene& scene, rt::Transform& root, const std::string& path) {
  rt::Transform* at = &root;
  size_t from = 0;
  while (from <= path.size() && !path.empty()) {
    const size_t slash = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, slash - from);
    rt::Transform* child = at->Find(name);
    at = child ? child : &scene.CreateObject(name, at).GetTransform();
    from = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<const rt::AnimationClip> clip;
  try {
    clip = rt::AnimationClip::Parse(fuzz::AsText(data, size), "Fuzz.clip.json", "fuzz");
  } catch (const rt::AnimationClipError&) {
    return 0;
  }
  if (!clip) fuzz::Fail("AnimationClip::Parse answered none without throwing");
  if (!(clip->length > 0) || !std::isfinite(clip->length)) fuzz::Fail("an accepted clip has no positive length");
  std::set<std::string> paths;
  for (const auto& track : clip->tracks)
    if (!paths.insert(track.path).second) fuzz::Fail("an accepted clip has two tracks for \"" + track.path + "\"");

  rt::Runtime& runtime = Shared();
  rt::GameObject& rig = runtime.GetScene().CreateObject("Rig");
  for (size_t i = 0; i < clip->tracks.size() && i < kMaxBoundTracks; ++i)
    MakePath(runtime.GetScene(), rig.GetTransform(), clip->tracks[i].path);
  auto& animation = rig.AddComponent<rt::Animation>();
  animation.playAutomatically = false;
  if (!animation.AddClip(clip)) fuzz::Fail("a fresh animation refused a clip");
  if (!animation.Play(clip->name)) fuzz::Fail("a clip just added does not play");
  // Into the clip, past its end (a loop wraps, a once-clip holds), and a fade back in.
  for (float dt : {0.0f, clip->length * 0.37f, clip->length * 1.5f}) runtime.Step(dt);
  animation.CrossFade(clip->name, clip->length * 0.5f);
  runtime.Step(clip->length * 0.25f);
  rt::Destroy(rig);
  runtime.Step(0.0f);
  return 0;
}
