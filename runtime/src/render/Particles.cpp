/*
 * Computes a burst of particles directly from its age, with no stored state per particle. Restart
 * records the start time, Age measures from it, and Positions places each particle along its fixed
 * Direction, so the same age, settings and transform give the same picture.
 */
#include "rt/render/Particles.h"

#include <cmath>
#include <numbers>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"

namespace rt {

void ParticleBurst::Describe(TypeBuilder<ParticleBurst>& b) {
  b.Field("count", &ParticleBurst::count)
      .Field("shape", &ParticleBurst::shape)
      .Field("radius", &ParticleBurst::radius)
      .Field("speed", &ParticleBurst::speed)
      .Field("gravity", &ParticleBurst::gravity)
      .Field("lifetime", &ParticleBurst::lifetime)
      .Field("loop", &ParticleBurst::loop)
      .Field("size", &ParticleBurst::size)
      .Field("color", &ParticleBurst::color);
}

// Enabling again starts the burst over from age zero.
void ParticleBurst::OnEnable() { Restart(); }

void ParticleBurst::Restart() { m_start = GetGameObject().GetScene().GetRuntime().Now(); }

// A looping burst wraps its age into one lifetime; without a positive lifetime there is no period
// to wrap by.
float ParticleBurst::Age() const {
  const float age = static_cast<float>(GetGameObject().GetScene().GetRuntime().Now() - m_start);
  return loop && lifetime > 0 ? Math::Repeat(age, lifetime) : age;
}

bool ParticleBurst::Playing() const { return ActiveAndEnabled() && count > 0 && (loop || Age() < lifetime); }

// Falls linearly from 1 to 0: an age of 0.5 in a lifetime of 2 gives 0.75.
float ParticleBurst::Fade() const { return lifetime > 0 ? Math::Clamp01(1 - Age() / lifetime) : 0; }

// A shape other than "ring" or "fountain" falls through to the sphere.
Vector3 ParticleBurst::Direction(int i) const {
  constexpr float kTau = 2 * std::numbers::pi_v<float>;
  const float n = static_cast<float>(count);
  const float k = static_cast<float>(i);
  if (shape == "ring") return {std::cos(kTau * k / n), std::sin(kTau * k / n), 0};
  if (shape == "fountain") {
    // Evenly round the vertical, leaning out by 30 degrees.
    const float a = kTau * k / n;
    return glm::normalize(Vector3(0.5f * std::cos(a), 0.866f, 0.5f * std::sin(a)));
  }
  // Evenly over the sphere (golden-angle spiral).
  const float y = count > 1 ? 1 - 2 * k / (n - 1) : 0;
  const float r = std::sqrt(std::max(0.0f, 1 - y * y));
  const float a = k * std::numbers::pi_v<float> * (3 - std::sqrt(5.0f));
  return {r * std::cos(a), y, r * std::sin(a)};
}

// The list is emptied first, so a burst that isn't playing yields no positions.
void ParticleBurst::Positions(std::vector<Vector3>& out) const {
  out.clear();
  if (!Playing()) return;
  const float t = Age();
  const Transform& tr = GetTransform();
  const Vector3 origin = tr.Position();
  // Added after the directions are transformed, so the fall stays along world Y however the object
  // is turned. Gravity 10 at 0.5 seconds gives -1.25.
  const Vector3 drop(0, -0.5f * gravity * t * t, 0);
  for (int i = 0; i < count; ++i)
    out.push_back(origin + tr.TransformDirection(Direction(i)) * (radius + speed * t) + drop);
}

void RegisterParticleTypes(TypeRegistry& types) { types.Register<ParticleBurst>(); }

}  // namespace rt
