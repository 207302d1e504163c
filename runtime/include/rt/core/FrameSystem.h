#pragma once
// The one interface a facility needs to take part in the frame.

namespace rt {

/// A facility that runs at a fixed step of the frame (physics, tweens, animation, widgets,
/// drawing, the ad network's clock). The runtime calls the ones that are attached.
class FrameSystem {
 public:
  virtual ~FrameSystem() = default;
  virtual void Step() = 0;
};

}  // namespace rt
