// The shared GL helpers: one shader body builds for desktop GL and for GLES.

#include <gtest/gtest.h>

#include "GlTestContext.h"
#include "rt/window/Gl.h"

namespace {

// Neither body has a #version line or a default float precision, which GLES fragment shaders need
// for uColor, so Program has to put in front whatever the current API asks for.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";
constexpr const char* kFragment = R"(
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uColor; }
)";

class GlApis : public ::testing::TestWithParam<rt::window::GlApi> {};

TEST_P(GlApis, OneBodyBuildsAndABrokenOneSaysWhy) {
  wintest::GlTestContext ctx(16, 16, GetParam());
  WINTEST_NEED_GL(ctx);
  rt::window::Program good(kVertex, kFragment);
  EXPECT_TRUE(good) << good.Error();
  EXPECT_GE(good.Uniform("uColor"), 0);

  // The vertex body is the one that just built, and fragColor and nope are undeclared here, so the
  // error must name the fragment stage.
  rt::window::Program bad(kVertex, "void main() { fragColor = nope; }");
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.Error().find("fragment shader"), std::string::npos) << bad.Error();
  EXPECT_EQ(rt::window::TakeGlErrors(), "");
}

// The generator ends the test names in Core33 or Es30 instead of an index.
INSTANTIATE_TEST_SUITE_P(Window, GlApis, ::testing::Values(rt::window::GlApi::Core33, rt::window::GlApi::Es30),
                         [](const auto& info) { return info.param == rt::window::GlApi::Core33 ? "Core33" : "Es30"; });

}  // namespace
