// Reading clip files: every fault refuses the whole file and names where it is.

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "rt/motion/Animation.h"

namespace rt {
namespace {

using json = nlohmann::json;

class ClipReader {
 public:
  explicit ClipReader(const std::string& file) : m_file(file) {}

  std::shared_ptr<const AnimationClip> Read(std::string_view text, std::string_view defaultName) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    json j;
    try {
      j = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
      Fail("", std::string("not JSON: ") + e.what());
    }
    Expect(j.is_object(), "", "expected a clip object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string(defaultName);
    bool hasLength = false;
    const json* tracks = nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const std::string at = "/" + key;
      if (key == "name") {
        Expect(it->is_string() && !it->get_ref<const std::string&>().empty(), at, "expected a non-empty string");
        clip->name = it->get<std::string>();
      } else if (key == "length") {
        clip->length = Number(*it, at);
        Expect(clip->length > 0, at, "the length must be more than 0");
        hasLength = true;
      } else if (key == "wrap") {
        Expect(it->is_string(), at, "expected \"loop\" or \"once\"");
        const auto& w = it->get_ref<const std::string&>();
        Expect(w == "loop" || w == "once", at, "expected \"loop\" or \"once\", got \"" + w + "\"");
        clip->wrap = w == "loop" ? WrapMode::Loop : WrapMode::Once;
      } else if (key == "layer") {
        Expect(it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() <= 1000, at,
               "expected an integer layer 0..1000");
        clip->layer = it->get<int>();
      } else if (key == "tracks") {
        Expect(it->is_array(), at, "expected an array of tracks");
        tracks = &*it;
      } else {
        Fail(at, "unknown member of a clip");
      }
    }
    Expect(hasLength, "", "the clip has no \"length\"");
    Expect(tracks != nullptr, "", "the clip has no \"tracks\"");
    for (size_t i = 0; i < tracks->size(); ++i) clip->tracks.push_back(Track((*tracks)[i], "/tracks/" + std::to_string(i), *clip));
    return clip;
  }

 private:
  [[noreturn]] void Fail(const std::string& at, const std::string& message) const {
    throw AnimationClipError(m_file, at, message);
  }
  void Expect(bool ok, const std::string& at, const std::string& message) const {
    if (!ok) Fail(at, message);
  }

  float Number(const json& j, const std::string& at) const {
    Expect(j.is_number(), at, "expected a number");
    const float v = j.get<float>();
    Expect(std::isfinite(v), at, "the number is out of range");
    return v;
  }

  Vector3 Vec3(const json& j, const std::string& at) const {
    Expect(j.is_array() && j.size() == 3, at, "expected [x, y, z]");
    return {Number(j[0], at + "/0"), Number(j[1], at + "/1"), Number(j[2], at + "/2")};
  }

  AnimationClip::Track Track(const json& j, const std::string& at, const AnimationClip& clip) const {
    Expect(j.is_object(), at, "expected a track object");
    AnimationClip::Track track;
    bool hasPath = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const std::string here = at + "/" + key;
      if (key == "path") {
        Expect(it->is_string(), here, "expected a string (\"\" for the animated object)");
        track.path = it->get<std::string>();
        hasPath = true;
      } else if (key == "position" || key == "scale") {
        Keys(*it, here, clip, key == "position" ? track.position : track.scale,
             [](const Vector3& v) { return v; });
      } else if (key == "rotation") {
        Keys(*it, here, clip, track.rotation, [](const Vector3& v) { return Math::Euler(v); });
      } else {
        Fail(here, "unknown member of a track");
      }
    }
    Expect(hasPath, at, "the track has no \"path\"");
    Expect(!track.position.empty() || !track.rotation.empty() || !track.scale.empty(), at,
           "the track has no keys");
    for (const auto& other : clip.tracks)
      Expect(other.path != track.path, at + "/path", "a second track for \"" + track.path + "\"");
    return track;
  }

  template <class Key, class Convert>
  void Keys(const json& j, const std::string& at, const AnimationClip& clip, std::vector<Key>& out,
            Convert convert) const {
    Expect(j.is_array() && !j.empty(), at, "expected a non-empty array of keys");
    for (size_t i = 0; i < j.size(); ++i) {
      const std::string here = at + "/" + std::to_string(i);
      const json& k = j[i];
      Expect(k.is_object() && k.size() == 2 && k.contains("time") && k.contains("value"), here,
             "expected a key {\"time\": seconds, \"value\": [x, y, z]}");
      Key key;
      key.time = Number(k["time"], here + "/time");
      Expect(key.time >= 0 && key.time <= clip.length, here + "/time", "a key time must lie in 0..length");
      Expect(out.empty() || key.time > out.back().time, here + "/time", "key times must increase");
      key.value = convert(Vec3(k["value"], here + "/value"));
      out.push_back(key);
    }
  }

  const std::string& m_file;
};

}  // namespace

std::shared_ptr<const AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& file,
                                                          std::string_view defaultName) {
  return ClipReader(file).Read(text, defaultName);
}

}  // namespace rt
