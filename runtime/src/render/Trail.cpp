/*
 * Records where an object has been as a ring of timestamped positions. LateUpdate drops expired
 * points from the front and appends the current position once the object has moved far enough;
 * PointAt and Positions read the result oldest first, with ages measured at the last LateUpdate.
 */
#include "rt/render/Trail.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"

namespace rt {

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& b) {
  b.Field("time", &TrailRenderer::time)
      .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .Field("width", &TrailRenderer::width)
      .Field("color", &TrailRenderer::color);
}

void TrailRenderer::Start() {
  if (!m_ring.empty() || !(time > 0)) return;
  // A point a frame at most, plus the one being added; a faster frame rate still grows it.
  const float frames = std::min(time, 60.0f) * 60;
  // A time of 0.5 gives 30 frames and 32 slots; 0.1 would give 8, so the minimum of 16 applies.
  m_ring.resize(std::max<size_t>(16, static_cast<size_t>(std::ceil(frames)) + 2));
}

void TrailRenderer::OnDisable() { Clear(); }

void TrailRenderer::Clear() {
  m_first = 0;
  m_count = 0;
}

void TrailRenderer::LateUpdate() {
  const double now = GetGameObject().GetScene().GetRuntime().Now();
  m_sampledAt = now;
  // Oldest first: expired points are all at the front.
  while (m_count > 0 && now - m_ring[m_first].born >= static_cast<double>(time)) {
    m_first = (m_first + 1) % m_ring.size();
    --m_count;
  }
  if (time <= 0) return;
  const Vector3 here = GetTransform().Position();
  if (m_count > 0) {
    const Stored& newest = m_ring[(m_first + m_count - 1) % m_ring.size()];
    // Measured from the last stored point, not the last frame, so slow movement adds up until it
    // counts.
    if (glm::length(here - newest.position) < minVertexDistance) return;
  }
  // Also true for a ring still without slots (0 == 0), as when time is raised above zero after
  // Start; growing here keeps the modulo below from dividing by zero.
  if (m_count == m_ring.size()) {
    // Full: unroll into a larger ring, oldest at 0.
    std::vector<Stored> grown;
    grown.reserve(m_ring.empty() ? 16 : m_ring.size() * 2);
    for (size_t i = 0; i < m_count; ++i) grown.push_back(m_ring[(m_first + i) % m_ring.size()]);
    grown.resize(grown.capacity());
    m_ring.swap(grown);
    m_first = 0;
  }
  m_ring[(m_first + m_count) % m_ring.size()] = {here, now};
  ++m_count;
}

TrailPoint TrailRenderer::PointAt(size_t i) const {
  // Checked against m_count, not the ring's size: slots past the count hold no current point.
  if (i >= m_count) throw std::out_of_range("TrailRenderer.PointAt: no point " + std::to_string(i));
  const Stored& s = m_ring[(m_first + i) % m_ring.size()];
  return {s.position, static_cast<float>(m_sampledAt - s.born)};
}

std::vector<TrailPoint> TrailRenderer::Positions() const {
  std::vector<TrailPoint> out;
  out.reserve(m_count);
  for (size_t i = 0; i < m_count; ++i) out.push_back(PointAt(i));
  return out;
}

void RegisterTrailTypes(TypeRegistry& types) { types.Register<TrailRenderer>(); }

}  // namespace rt
