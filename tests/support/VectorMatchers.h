#pragma once
// Matchers for vectors: positions read back through transforms carry float noise.

#include <gmock/gmock.h>

#include <cmath>

/// Each component within 1e-4 of v's.
MATCHER_P(Near3, v, "") {
  constexpr float eps = 1e-4f;
  return std::abs(arg.x - v.x) < eps && std::abs(arg.y - v.y) < eps && std::abs(arg.z - v.z) < eps;
}

/// Each component within eps of v's.
MATCHER_P2(NearTo, v, eps, "") {
  return std::abs(arg.x - v.x) < eps && std::abs(arg.y - v.y) < eps && std::abs(arg.z - v.z) < eps;
}
