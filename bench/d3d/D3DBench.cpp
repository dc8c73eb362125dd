// Draw-call cost of the Direct3D 9 stand-in beside the same drawing written
// in plain OpenGL, in one run: small batches from user memory
// (DrawPrimitiveUP) and one indexed draw of a million triangles.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Has to stand before glcorearb.h, which declares the gl functions as prototypes only when this is
// defined; the direct calls below depend on them.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/d3d9.h"

namespace {

constexpr int kSize = 256;
constexpr int kSmallDraws = 1000;
constexpr int kGridX = 1000, kGridY = 500;  // 1M triangles

// Laid out to match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then the colour at byte 16, 20
// bytes in all. The OpenGL attribute offsets repeat these numbers, so the two must change
// together.
struct TL {
  float x, y, z, rhw;
  DWORD c;
};
// Matches D3DFVF_XYZ | D3DFVF_DIFFUSE: the colour sits at byte 12 and a vertex takes 16 bytes.
struct XYZC {
  float x, y, z;
  DWORD c;
};

// Everything the four benchmarks share, filled in by Setup. It holds two separate OpenGL contexts,
// the device's and the plain one, and each benchmark makes the one it measures current before
// drawing. ok stays false when Setup leaves early.
struct World {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  SDL_GLContext devContext = nullptr;
  SDL_Window* devWindow = nullptr;
  // Plain OpenGL: its own window and context.
  SDL_Window* glWindow = nullptr;
  SDL_GLContext glContext = nullptr;
  GLuint fbo = 0, target = 0, vao = 0, stream = 0, tlProgram = 0, meshProgram = 0;
  GLuint meshVbo = 0, meshIbo = 0;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  std::vector<XYZC> grid;
  std::vector<uint32_t> indices;
  bool ok = false;
};

World* g = nullptr;

// The shaders can be deleted right after linking because a shader attached to a program lives on
// until the program lets go of it.
GLuint Program(const char* vs, const char* fs) {
  auto sh = [](GLenum k, const char* s) {
    GLuint h = glCreateShader(k);
    glShaderSource(h, 1, &s, nullptr);
    glCompileShader(h);
    return h;
  };
  GLuint p = glCreateProgram(), v = sh(GL_VERTEX_SHADER, vs), f = sh(GL_FRAGMENT_SHADER, fs);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  return p;
}

// Fills the grid row by row from the top left of clip space to the bottom right: 1001 x 501 =
// 501501 vertices and 3000000 indices. At x = 500 the position is 500 * 2 / 1000 - 1 = 0 and the
// low colour byte is 500 * 255 / 1000 = 127.
void MakeGrid() {
  for (int y = 0; y <= kGridY; ++y)
    for (int x = 0; x <= kGridX; ++x)
      g->grid.push_back({x * 2.0f / kGridX - 1.0f, 1.0f - y * 2.0f / kGridY, 0.5f, 0xFF000000u | (DWORD)(x * 255 / kGridX)});
  for (int y = 0; y < kGridY; ++y)
    for (int x = 0; x < kGridX; ++x) {
      // The corners of one cell: a and b on this row, c and d on the next. For x = 2, y = 1 they
      // are 1003, 1004, 2004 and 2005, giving the triangles 1003-1004-2004 and 1004-2005-2004,
      // which share the diagonal b-c.
      uint32_t a = y * (kGridX + 1) + x, b = a + 1, c = a + kGridX + 1, d = c + 1;
      for (uint32_t i : {a, b, c, b, d, c}) g->indices.push_back(i);
    }
}

// Builds the shared world on the first call and hands the same one back afterwards, even after a
// failure, so a failed start is not tried again and callers must test ok. A complete run ends with
// the device's context current.
World* Setup() {
  if (g) return g;
  g = new World();
  // The last argument 0 keeps a driver already chosen in the environment. This has to come before
  // the first window is made, since SDL reads the variable when its video part starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  g->d3d = Direct3DCreate9(D3D_SDK_VERSION);
  HWND wnd = D3D9CreateHiddenWindow(kSize, kSize);
  if (!g->d3d || !wnd) return g;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = kSize;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = wnd;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if (FAILED(g->d3d->CreateDevice(0, D3DDEVTYPE_HAL, wnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &g->dev)))
    return g;
  g->devWindow = static_cast<SDL_Window*>(wnd);
  // Must be read before the plain context is created below, because SDL_GL_CreateContext makes the
  // new context current.
  g->devContext = SDL_GL_GetCurrentContext();
  MakeGrid();
  // Stand-in resources.
  g->dev->CreateVertexBuffer((UINT)(g->grid.size() * sizeof(XYZC)), 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED,
                             &g->vb, nullptr);
  g->dev->CreateIndexBuffer((UINT)(g->indices.size() * 4), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &g->ib, nullptr);
  void* p;
  // Offset and size 0 lock the whole buffer.
  g->vb->Lock(0, 0, &p, 0);
  memcpy(p, g->grid.data(), g->grid.size() * sizeof(XYZC));
  g->vb->Unlock();
  g->ib->Lock(0, 0, &p, 0);
  memcpy(p, g->indices.data(), g->indices.size() * 4);
  g->ib->Unlock();
  // Plain OpenGL context with the same kind of target.
  g->glWindow = SDL_CreateWindow("gl", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  g->glContext = SDL_GL_CreateContext(g->glWindow);
  SDL_GL_MakeCurrent(g->glWindow, g->glContext);
  // From here on the plain context is current. The framebuffer, viewport and vertex array bound
  // below stay bound in it, so the plain benchmarks need only make the context current and choose
  // a program.
  glCreateTextures(GL_TEXTURE_2D, 1, &g->target);
  glTextureStorage2D(g->target, 1, GL_RGBA8, kSize, kSize);
  glCreateFramebuffers(1, &g->fbo);
  glNamedFramebufferTexture(g->fbo, GL_COLOR_ATTACHMENT0, g->target, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
  glViewport(0, 0, kSize, kSize);
  glCreateVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  glCreateBuffers(1, &g->stream);
  glNamedBufferData(g->stream, 8 << 20, nullptr, GL_STREAM_DRAW);
  // Turns pixel positions into clip space for the 256-pixel target, with y pointing down: the
  // point (10, 10) becomes 10 / 128 - 1 = -0.921875 and 1 - 10 / 128 = 0.921875. The 128 is half
  // of kSize and must follow it. The fourth component of p is not used.
  g->tlProgram = Program(
      "#version 450 core\nlayout(location=0) in vec4 p; layout(location=3) in vec4 c; out vec4 vc;\n"
      "void main() { gl_Position = vec4(p.x / 128.0 - 1.0, 1.0 - p.y / 128.0, p.z, 1.0); vc = c; }",
      "#version 450 core\nin vec4 vc; out vec4 o; void main() { o = vc; }");
  g->meshProgram = Program(
      "#version 450 core\nlayout(location=0) in vec3 p; layout(location=3) in vec4 c; out vec4 vc;\n"
      "uniform mat4 m; void main() { gl_Position = vec4(p, 1.0) * m; vc = c; }",
      "#version 450 core\nin vec4 vc; out vec4 o; void main() { o = vc; }");
  glCreateBuffers(1, &g->meshVbo);
  glNamedBufferData(g->meshVbo, (GLsizeiptr)(g->grid.size() * sizeof(XYZC)), g->grid.data(), GL_STATIC_DRAW);
  glCreateBuffers(1, &g->meshIbo);
  glNamedBufferData(g->meshIbo, (GLsizeiptr)(g->indices.size() * 4), g->indices.data(), GL_STATIC_DRAW);
  // The device expects its own context, so that one is made current again before anyone draws
  // through it.
  SDL_GL_MakeCurrent(g->devWindow, g->devContext);
  g->ok = g->vb && g->ib && g->glContext;
  return g;
}

// Only the top left pixel is locked, which keeps the copying small. GetBackBuffer adds a
// reference, hence the Release.
void Finish(IDirect3DDevice9* dev) {
  // Reading a pixel waits for the drawing, as glFinish does for plain OpenGL.
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  RECT r{0, 0, 1, 1};
  bb->LockRect(&lr, &r, D3DLOCK_READONLY);
  benchmark::DoNotOptimize(*static_cast<DWORD*>(lr.pBits));
  bb->UnlockRect();
  bb->Release();
}

// Two triangles forming a square of 10 x 10 pixels, 6 x 20 = 120 bytes, used by both small-batch
// benchmarks.
TL g_quad[6] = {{10, 10, 0.5f, 1, 0xFFFF0000}, {20, 10, 0.5f, 1, 0xFFFF0000}, {10, 20, 0.5f, 1, 0xFFFF0000},
                {20, 10, 0.5f, 1, 0xFFFF0000}, {20, 20, 0.5f, 1, 0xFFFF0000}, {10, 20, 0.5f, 1, 0xFFFF0000}};

// Each iteration makes 1000 calls of two triangles and then waits once, so the cost of the wait is
// spread over all the calls. Items are draw calls here, not triangles.
void BM_StandIn_DrawPrimitiveUP_SmallBatches(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context");
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
  IDirect3DDevice9* dev = w->dev;
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  for (auto _ : state) {
    for (int i = 0; i < kSmallDraws; ++i) dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, g_quad, sizeof(TL));
    Finish(dev);
  }
  state.SetItemsProcessed(state.iterations() * kSmallDraws);
}

void BM_PlainGL_SmallBatches(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context");
  SDL_GL_MakeCurrent(w->glWindow, w->glContext);
  glUseProgram(w->tlProgram);
  // The formats are set here and not in Setup because both plain benchmarks use the same vertex
  // array with different vertex layouts.
  glVertexArrayAttribFormat(w->vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
  // A colour such as 0xFFFF0000 lies in little-endian memory as 00 00 FF FF, that is blue, green,
  // red, alpha; GL_BGRA reads it in that order, and GL_TRUE scales the bytes to 0..1.
  glVertexArrayAttribFormat(w->vao, 3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 16);
  glVertexArrayAttribBinding(w->vao, 0, 0);
  glVertexArrayAttribBinding(w->vao, 3, 0);
  glEnableVertexArrayAttrib(w->vao, 0);
  glEnableVertexArrayAttrib(w->vao, 3);
  size_t offset = 0;
  for (auto _ : state) {
    for (int i = 0; i < kSmallDraws; ++i) {
      // Starts over when the next batch would pass the end of the 8 MB buffer. Giving the buffer
      // new storage with null data lets the driver put fresh memory behind it, so earlier draws
      // can still read the old contents. With 128 bytes per batch this happens after 65536 draws.
      if (offset + sizeof g_quad > (8u << 20)) {
        glNamedBufferData(w->stream, 8 << 20, nullptr, GL_STREAM_DRAW);
        offset = 0;
      }
      glNamedBufferSubData(w->stream, (GLintptr)offset, sizeof g_quad, g_quad);
      glVertexArrayVertexBuffer(w->vao, 0, w->stream, (GLintptr)offset, sizeof(TL));
      glDrawArrays(GL_TRIANGLES, 0, 6);
      // Rounds the step up to a multiple of 64: (120 + 63) & ~63 = 128.
      offset += (sizeof g_quad + 63) & ~(size_t)63;
    }
    GLubyte px[4];
    // Reading back one pixel makes the timing include the finished drawing, as Finish does for the
    // device.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    benchmark::DoNotOptimize(px[0]);
  }
  state.SetItemsProcessed(state.iterations() * kSmallDraws);
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
}

void BM_StandIn_Indexed1MTriangles(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context");
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
  IDirect3DDevice9* dev = w->dev;
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // Lighting is on by default in Direct3D 9; without this the vertex colours would not be used as
  // they are.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetStreamSource(0, w->vb, 0, sizeof(XYZC));
  dev->SetIndices(w->ib);
  UINT tris = (UINT)(w->indices.size() / 3);
  for (auto _ : state) {
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, (UINT)w->grid.size(), 0, tris);
    Finish(dev);
  }
  state.SetItemsProcessed(state.iterations() * tris);
}

void BM_PlainGL_Indexed1MTriangles(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context");
  SDL_GL_MakeCurrent(w->glWindow, w->glContext);
  glUseProgram(w->meshProgram);
  float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // The shader multiplies the vector from the left, so the matrix is given in row order and
  // GL_TRUE has it transposed on upload. With the identity the positions pass through unchanged.
  glProgramUniformMatrix4fv(w->meshProgram, glGetUniformLocation(w->meshProgram, "m"), 1, GL_TRUE, id);
  glVertexArrayAttribFormat(w->vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribFormat(w->vao, 3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 12);
  glVertexArrayVertexBuffer(w->vao, 0, w->meshVbo, 0, sizeof(XYZC));
  glVertexArrayElementBuffer(w->vao, w->meshIbo);
  GLsizei n = (GLsizei)w->indices.size();
  for (auto _ : state) {
    // The null pointer is an offset of 0 into the index buffer attached to the vertex array.
    glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
    GLubyte px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    benchmark::DoNotOptimize(px[0]);
  }
  state.SetItemsProcessed(state.iterations() * (n / 3));
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
}

// Compare results within a pair only: the first two count draw calls as items, the last two
// triangles.
BENCHMARK(BM_StandIn_DrawPrimitiveUP_SmallBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGL_SmallBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandIn_Indexed1MTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainGL_Indexed1MTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
