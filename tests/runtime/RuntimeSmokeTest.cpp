#include <gtest/gtest.h>

#include "rt/Runtime.h"

TEST(RuntimeSmoke, StepsFrames) {
  rt::Runtime runtime;
  runtime.Step(1.0f / 60.0f);
  EXPECT_EQ(runtime.FrameCount(), 1u);
}
