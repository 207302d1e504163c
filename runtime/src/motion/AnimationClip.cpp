// Reading clip files: every fault refuses the whole file and names where it is.

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

#include "rt/data/Json.h"
#include "rt/motion/Animation.h"

namespace rt {
namespace {

using json = nlohmann::json;

// Installed as the raise hook of the source, so a fault surfaces as AnimationClipError, the type
// that Prefetch and LoadClip catch to refuse one clip and carry on.
[[noreturn]] void RaiseClip(const JsonSource& source, const std::string& pointer, const std::string& what) {
  throw AnimationClipError(source.file, pointer, what);
}

class ClipReader {
 public:
  explicit ClipReader(const std::string& file) {
    m_source.file = file;
    m_source.raise = &RaiseClip;
  }

  std::shared_ptr<const AnimationClip> Read(std::string_view text, std::string_view defaultName) {
    // Drops a UTF-8 byte order mark; substr clamps, so a text shorter than three bytes is fine
    // here.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    json j;
    try {
      j = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
      // The library's own exception is turned into a clip error, with an empty pointer because no
      // element can be named yet.
      m_source.Fail("", std::string("not JSON: ") + e.what());
    }
    const JsonReader top(j, m_source);
    top.Object("expected a clip object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string(defaultName);
    bool hasLength = false;
    // Held back until the loop ends: key times are checked against the clip's length, which must
    // be known first whatever order the members come in.
    std::optional<JsonReader> tracks;
    for (const auto& [key, member] : top.Members()) {
      if (key == "name") {
        member.Expect(member.IsString() && !member.String().empty(), "expected a non-empty string");
        clip->name = member.String();
      } else if (key == "length") {
        clip->length = Number(member);
        // Looping divides by the length in Math::Repeat, so zero cannot be let through.
        member.Expect(clip->length > 0, "the length must be more than 0");
        hasLength = true;
      } else if (key == "wrap") {
        const std::string& w = member.String("expected \"loop\" or \"once\"");
        member.Expect(w == "loop" || w == "once", "expected \"loop\" or \"once\", got \"" + w + "\"");
        clip->wrap = w == "loop" ? WrapMode::Loop : WrapMode::Once;
      } else if (key == "layer") {
        clip->layer = static_cast<int>(member.Whole(0, 1000, "expected an integer layer 0..1000"));
      } else if (key == "tracks") {
        member.Array("expected an array of tracks");
        tracks = member;
      } else {
        member.Fail("unknown member of a clip");
      }
    }
    top.Expect(hasLength, "the clip has no \"length\"");
    top.Expect(tracks.has_value(), "the clip has no \"tracks\"");
    // Track is handed the clip with only the earlier tracks in it, which is what its duplicate
    // check compares against.
    for (const JsonReader& track : tracks->Elements()) clip->tracks.push_back(Track(track, *clip));
    return clip;
  }

 private:
  static float Number(const JsonReader& j) { return j.Float("expected a number", "the number is out of range"); }

  static Vector3 Vec3(const JsonReader& j) {
    j.Expect(j.IsArray() && j.Size() == 3, "expected [x, y, z]");
    return {Number(j.Element(0)), Number(j.Element(1)), Number(j.Element(2))};
  }

  static AnimationClip::Track Track(const JsonReader& j, const AnimationClip& clip) {
    j.Object("expected a track object");
    AnimationClip::Track track;
    bool hasPath = false;
    for (const auto& [key, member] : j.Members()) {
      if (key == "path") {
        track.path = member.String("expected a string (\"\" for the animated object)");
        hasPath = true;
      } else if (key == "position" || key == "scale") {
        Keys(member, clip, key == "position" ? track.position : track.scale, [](const Vector3& v) { return v; });
      } else if (key == "rotation") {
        // Angles in degrees become quaternions here, and sampling takes the shorter way between
        // neighbouring keys: y going from 0 to 270 plays as 90 degrees backwards, and 0 to 360
        // does not move at all. Longer turns need keys in between.
        Keys(member, clip, track.rotation, [](const Vector3& v) { return Math::Euler(v); });
      } else {
        member.Fail("unknown member of a track");
      }
    }
    j.Expect(hasPath, "the track has no \"path\"");
    j.Expect(!track.position.empty() || !track.rotation.empty() || !track.scale.empty(), "the track has no keys");
    for (const auto& other : clip.tracks)
      j.Member("path").Expect(other.path != track.path, "a second track for \"" + track.path + "\"");
    return track;
  }

  template <class Key, class Convert>
  static void Keys(const JsonReader& j, const AnimationClip& clip, std::vector<Key>& out, Convert convert) {
    j.Expect(j.IsArray() && j.Size() > 0, "expected a non-empty array of keys");
    for (const JsonReader& k : j.Elements()) {
      // Exactly two members with both names present leaves no room for an unknown one.
      k.Expect(k.IsObject() && k.Members().size() == 2 && k.Has("time") && k.Has("value"),
               "expected a key {\"time\": seconds, \"value\": [x, y, z]}");
      Key key;
      const JsonReader time = k.Member("time");
      key.time = Number(time);
      // Both ends are allowed: with length 2, a key at 2 passes and one at 2.1 is refused.
      time.Expect(key.time >= 0 && key.time <= clip.length, "a key time must lie in 0..length");
      // Strictly increasing, so 0.5 after 0.5 is refused. KeyAfter's cursor and binary search
      // depend on this order.
      time.Expect(out.empty() || key.time > out.back().time, "key times must increase");
      key.value = convert(Vec3(k.Member("value")));
      out.push_back(key);
    }
  }

  JsonSource m_source;
};

}  // namespace

// Throws AnimationClipError on a fault instead of returning null. Each call builds its own reader
// and touches no runtime state, which lets Prefetch run it on a worker thread. The file name
// serves only for error messages, and the default name holds unless the text has a "name".
std::shared_ptr<const AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& file,
                                                          std::string_view defaultName) {
  return ClipReader(file).Read(text, defaultName);
}

}  // namespace rt
