/*
 * Checks where a particle burst's points are as time passes. The tests set the burst's public
 * fields, step the runtime and read the points back. Positions follow from the object's present
 * transform, the burst's fields and its age, so a later turn or change of shape shows without a
 * restart.
 */
#include "rt/render/Particles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VectorMatchers.h"

#include <cmath>
#include <vector>

#include "rt/core/GameObject.h"
#include "rt/core/Runtime.h"

namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  ParticlesTest() : m_object(m_runtime.GetScene().CreateObject("Shines")) {
    m_object.GetTransform().SetPosition({0, 2, 5});
    m_burst = &m_object.AddComponent<rt::ParticleBurst>();
  }
  std::vector<rt::Vector3> Points() const {
    std::vector<rt::Vector3> p;
    m_burst->Positions(p);
    return p;
  }
  // Declared before m_object because members are initialised in this order, and the object is
  // created in this runtime's scene.
  rt::Runtime m_runtime;
  rt::GameObject& m_object;
  rt::ParticleBurst* m_burst;
};

TEST_F(ParticlesTest, ARingSpreadsOutInItsPlaneAndFalls) {
  m_burst->shape = "ring";
  m_burst->count = 4;
  m_burst->radius = 1;
  m_burst->speed = 2;
  m_burst->gravity = 4;
  m_burst->Restart();
  EXPECT_THAT(Points(), testing::ElementsAre(Near3(rt::Vector3(1, 2, 5)), Near3(rt::Vector3(0, 3, 5)),
                                             Near3(rt::Vector3(-1, 2, 5)), Near3(rt::Vector3(0, 1, 5))));
  // Turned a quarter to the right, the ring's x axis runs along -Z; a quarter second on the
  // points are 1.5 out and 0.125 lower.
  m_object.GetTransform().SetRotation(rt::Math::Yaw(90));
  // The distance is radius + speed·t = 1 + 2·0.25 = 1.5, and the fall is gravity·t²/2 = 4·0.0625/2
  // = 0.125.
  m_runtime.Step(0.25f);
  EXPECT_THAT(Points()[0], Near3(rt::Vector3(0, 2 - 0.125f, 5 - 1.5f)));
  EXPECT_FLOAT_EQ(m_burst->Fade(), 1 - 0.25f / 0.8f);
}

TEST_F(ParticlesTest, ABurstEndsAfterItsLifetimeAndStartsAgainWhenShownAgain) {
  m_burst->lifetime = 0.5f;
  m_runtime.Step(0.3f);
  EXPECT_TRUE(m_burst->Playing());
  EXPECT_EQ(Points().size(), 12u);
  m_runtime.Step(0.3f);
  EXPECT_FALSE(m_burst->Playing());
  EXPECT_TRUE(Points().empty());
  m_object.SetActive(false);
  EXPECT_TRUE(Points().empty());
  m_object.SetActive(true);
  EXPECT_TRUE(m_burst->Playing());
  EXPECT_FLOAT_EQ(m_burst->Age(), 0);
}

TEST_F(ParticlesTest, ALoopingBurstStartsOverAtTheEndOfEachLifetime) {
  m_burst->loop = true;
  m_burst->lifetime = 0.5f;
  // The 0.2 s past the lifetime carries over into the next round instead of being dropped.
  m_runtime.Step(0.7f);
  EXPECT_TRUE(m_burst->Playing());
  EXPECT_NEAR(m_burst->Age(), 0.2f, 1e-4f);
  // Every way at once: the sphere's points all lie at the same distance.
  m_burst->shape = "sphere";
  // No gravity is set here, so the distance is radius + speed·age only while the default gravity
  // is zero.
  for (const rt::Vector3& p : Points())
    EXPECT_NEAR(glm::length(p - rt::Vector3(0, 2, 5)), m_burst->radius + m_burst->speed * m_burst->Age(), 1e-4f);
}

}  // namespace
