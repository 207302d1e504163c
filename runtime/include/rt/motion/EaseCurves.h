#pragma once
// The easing formulas, inline so that the tween step evaluates them without a call.
// Everyone else uses Easing::Evaluate (rt/motion/Ease.h).

#include <cmath>
#include <numbers>

#include "rt/motion/Ease.h"

namespace rt::detail {

inline constexpr float kEasePi = std::numbers::pi_v<float>;
inline constexpr float kEaseBack = 1.70158f;                 // the usual overshoot of about 10 %
inline constexpr float kEaseBackInOut = kEaseBack * 1.525f;  // the same overshoot on each half

/// The bouncing curve: three rebounds, each lower, before resting on 1.
inline float OutBounceCurve(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

/// Easing::Evaluate, inline.
[[gnu::always_inline]] inline float EvaluateEase(Ease ease, float t) {
  // The ends are exact for every curve, so a finished tween sits on its end value.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const float u = 1 - t;  // the way still to go
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - u * u;
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * u * u;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - u * u * u;
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - u * u * u * u;
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - 8 * u * u * u * u;
    case Ease::InSine: return 1 - std::cos(t * kEasePi / 2);
    case Ease::OutSine: return std::sin(t * kEasePi / 2);
    case Ease::InOutSine: return (1 - std::cos(kEasePi * t)) / 2;
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
    case Ease::InBack: return t * t * ((kEaseBack + 1) * t - kEaseBack);
    case Ease::OutBack: return 1 - u * u * ((kEaseBack + 1) * u - kEaseBack);
    case Ease::InOutBack: {
      if (t < 0.5f) {
        float s = 2 * t;
        return s * s * ((kEaseBackInOut + 1) * s - kEaseBackInOut) / 2;
      }
      float s = 2 * u;
      return 1 - s * s * ((kEaseBackInOut + 1) * s - kEaseBackInOut) / 2;
    }
    case Ease::OutElastic: return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * (2 * kEasePi / 3)) + 1;
    case Ease::OutBounce: return OutBounceCurve(t);
  }
  return t;
}

}  // namespace rt::detail
