#pragma once
// The fixed lengths of the road geometry, shared by the stage builder and the character.

namespace game {

struct GameDefine {
  /// Advance of every road piece but the short curve pieces (325, 425).
  static inline const float ROAD_BLOCK_LENGTH = 4.0f;
  /// Advance of the short curve pieces; also the length per piece of a curve turn.
  static inline const float TURN_BLOCK_LENGTH = 1.0f;
  /// Width of the road; the side probe keeps the character half of it from the right edge.
  static inline const float ROAD_WIDTH = 4.0f;
};

}  // namespace game
