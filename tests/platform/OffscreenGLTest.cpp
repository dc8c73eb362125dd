// Proof that rendering works without a display: SDL's offscreen driver gives
// an OpenGL 4.5 core context whose pixels can be read back.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Mesa's driver keeps a few allocations past the end of its context and is
// unloaded before the leak check can name it; they are not ours to find.
using DriverAllocations = __lsan::ScopedDisabler;
#else
struct DriverAllocations {};
#endif

namespace {
class OffscreenGLTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 32;

  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("offscreen", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
  }

  void TearDown() override {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  std::array<GLubyte, 4> Pixel(int x, int y) {
    std::array<GLubyte, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  DriverAllocations ignored;  // first member: spans the whole test
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

TEST_F(OffscreenGLTest, ContextIsCore45) {
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 45);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(OffscreenGLTest, ClearedPixelsReadBack) {
  glViewport(0, 0, kSize, kSize);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // A second clear limited to a corner shows the pixels are really drawn.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 8, 8);
  glClearColor(0.0f, 0.5f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glFinish();
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const auto inside = Pixel(2, 3);
  const auto outside = Pixel(20, 20);
  EXPECT_EQ(inside[0], 0);
  EXPECT_NEAR(inside[1], 128, 1);
  EXPECT_EQ(inside[2], 255);
  EXPECT_EQ(outside[0], 255);
  EXPECT_EQ(outside[1], 0);
  EXPECT_EQ(outside[2], 0);
  EXPECT_EQ(outside[3], 255);
}
}  // namespace
