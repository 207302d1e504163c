#pragma once
// What a level entry's type number says about its piece: the bands of turning pieces, the
// slopes, the end, and how far the road goes on along each. The stage builder and the level
// tools read types through these.

#include "core/GameDefine.h"

namespace game {

// The level list's piece types by number (docs/stage.md). Corners and curve pieces carry
// their turn in the last two digits: corners by whole degrees, curve pieces by tenths.
namespace piece {
/// A band of type numbers, both ends included.
struct Band {
  int first;
  int last;
  constexpr bool Holds(int type) const { return type >= first && type <= last; }
};

/// Placed and never counted for progress; it closes a curve run.
constexpr int kUncounted = 0;
/// The slope pieces: always bent onto the piece before, unless stepped.
constexpr int kSlope = 5;
constexpr int kMarkedSlope = 6;
/// The end piece: nothing after it is read, and its own slots are not placed.
constexpr int kEnd = 100;
constexpr Band kLeftCorners{101, 199};
constexpr Band kRightCorners{201, 299};
/// Curve pieces: a row of one type is one turn for the character (400 is one that does
/// not turn).
constexpr Band kCurves{301, 499};
constexpr Band kLeftCurves{301, 399};
constexpr Band kRightCurves{401, 499};
/// The 1-long curve pieces of the long smooth turns.
constexpr int kShortLeftCurve = 325;
constexpr int kShortRightCurve = 425;

/// Turn in degrees after a piece of the type; negative is to the left.
inline float Turn(int type) {
  const float r = static_cast<float>(type % 100);
  if (kLeftCorners.Holds(type)) return -r;
  if (kRightCorners.Holds(type)) return r;
  if (kLeftCurves.Holds(type)) return -r / 10.0f;
  if (kRightCurves.Holds(type)) return r / 10.0f;
  return 0;
}

/// How far the road goes on along a piece of the type.
inline float Length(int type) {
  return type == kShortLeftCurve || type == kShortRightCurve ? GameDefine::TURN_BLOCK_LENGTH
                                                              : GameDefine::ROAD_BLOCK_LENGTH;
}

inline bool IsSlope(int type) { return type == kSlope || type == kMarkedSlope; }
inline bool IsCurve(int type) { return kCurves.Holds(type); }
inline bool IsCounted(int type) { return type != kUncounted; }
}  // namespace piece

}  // namespace game
