/*
 * Steps a bare runtime once to see the frame counter reach 1, then releases three runtimes out of
 * order, checking that Current() stays on the newest one alive and HasCurrent() ends false.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rt/core/Runtime.h"

TEST(RuntimeSmoke, StepsFrames) {
  rt::Runtime runtime;
  runtime.Step(1.0f / 60.0f);
  EXPECT_EQ(runtime.FrameCount(), 1u);
}

TEST(RuntimeCurrent, IsTheLastMadeStillAliveInAnyOrderOfRelease) {
  auto a = std::make_unique<rt::Runtime>();
  auto b = std::make_unique<rt::Runtime>();
  EXPECT_EQ(&rt::Runtime::Current(), b.get());
  a.reset();  // the older one goes first, as when a held runtime is replaced
  EXPECT_EQ(&rt::Runtime::Current(), b.get());
  auto c = std::make_unique<rt::Runtime>();
  b.reset();
  EXPECT_EQ(&rt::Runtime::Current(), c.get());
  c.reset();
  EXPECT_FALSE(rt::Runtime::HasCurrent());
}
