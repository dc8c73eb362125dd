// One editor frame of a scene with a selected 1M-triangle item (shadow pass,
// the three normal passes, the selection outline, shared effect with
// shadows) beside one plain OpenGL draw of the same triangles with a trivial
// shader, in one run. The plain side draws into the device's window at the
// same size, with the device's depth range, depth test and face culling, so
// that it rasterises what the editor's lit pass rasterises.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "mesh/MeshRecords.h"
#include "render/CRecentPaths.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/CShadowMap.h"
#include "render/MeshRenderDeclaration.h"
#include "render/SCamera.h"
#include "tests/render/MiscOptionSet.h"
#include "tests/app/PlainTestItem.h"
#include "tools/CSView.h"

namespace {

constexpr int kSize = 256;
constexpr int kGridX = 1000, kGridY = 500;  // 1M triangles

// A mesh item drawing from device buffers, as the mesh items do.
class BufferItem : public PlainTestItem {
 public:
  DWORD ChunkId() const override { return 0xED17FFFD; }
  CEditItem* Clone() override { return nullptr; }
  void Rebuild(CEditItem*, bool) override {}
  void RenderEdges() override {
    g_pDevice->SetVertexDeclaration(MeshRenderDeclaration());
    g_pDevice->SetStreamSource(0, vb, 0, sizeof(MeshRenderVertex));
    g_pDevice->SetIndices(ib);
    g_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, triangleCount);
  }
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  UINT vertexCount = 0, triangleCount = 0;
};

struct World {
  CD3DApplication host;
  MiscOptionSet options;
  CSMessageRouter router;
  CScene scene;
  CEditor editor;
  SCamera camera;
  BufferItem* item = nullptr;
  std::vector<MeshRenderVertex> vertices;
  std::vector<uint32_t> indices;
  SDL_Window* devWindow = nullptr;
  SDL_GLContext devContext = nullptr;
  SDL_Window* glWindow = nullptr;
  SDL_GLContext glContext = nullptr;
  GLuint fbo = 0, target = 0, depth = 0, vao = 0, program = 0, vbo = 0, ibo = 0;
  bool ok = false;
};

World* g = nullptr;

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

void MakeGrid() {
  for (int y = 0; y <= kGridY; ++y)
    for (int x = 0; x <= kGridX; ++x) {
      MeshRenderVertex v{};
      const float px = x * 3.0f / kGridX - 1.5f, py = 1.0f - y * 2.0f / kGridY;
      const float wave = 0.1f * std::sin(px * 6.0f) * std::cos(py * 5.0f);
      v.pos = CVec3(px, py, wave);
      v.normal = CVec3(-0.6f * std::cos(px * 6.0f) * std::cos(py * 5.0f), 0.5f * std::sin(px * 6.0f) * std::sin(py * 5.0f), -1);
      v.normal.Normalise();
      v.u = (float)x / kGridX;
      v.v = (float)y / kGridY;
      v.colour = 0xFFFFFFFF;
      g->vertices.push_back(v);
    }
  for (int y = 0; y < kGridY; ++y)
    for (int x = 0; x < kGridX; ++x) {
      uint32_t a = y * (kGridX + 1) + x, b = a + 1, c = a + kGridX + 1, d = c + 1;
      for (uint32_t i : {a, b, c, b, d, c}) g->indices.push_back(i);
    }
}

World* Setup() {
  if (g) return g;
  g = new World();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  SetInstallFolder(VORLA_DATA_DIR);
  HWND wnd = D3D9CreateHiddenWindow(kSize, kSize);
  if (!wnd) return g;
  g->host.deviceWindow = wnd;
  g->host.useDepthBuffer = TRUE;
  g->host.minStencilBits = 1;  // as the program asks, for the selection outline
  if (FAILED(g->host.CreateHost(nullptr))) return g;
  g->devWindow = static_cast<SDL_Window*>(wnd);
  g->devContext = SDL_GL_GetCurrentContext();
  CEffectManager manager;
  manager.Load();
  g->options.insert(kOptOutlineSelected);
  if (!GetEffect() || FAILED(GetShadowMap()->CreateResources())) return g;
  g->editor.Initialise();
  const float whole[4] = {0, 1, 0, 1};
  g->camera = SCamera(whole, 20, 0.2f, 0.3f, false, 2, 1);
  g->camera.Update();

  MakeGrid();
  auto* item = new BufferItem();
  item->vertexCount = (UINT)g->vertices.size();
  item->triangleCount = (UINT)(g->indices.size() / 3);
  g_pDevice->CreateVertexBuffer((UINT)(g->vertices.size() * sizeof(MeshRenderVertex)), 0, 0, D3DPOOL_MANAGED,
                                &item->vb, nullptr);
  g_pDevice->CreateIndexBuffer((UINT)(g->indices.size() * 4), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &item->ib, nullptr);
  void* p;
  item->vb->Lock(0, 0, &p, 0);
  memcpy(p, g->vertices.data(), g->vertices.size() * sizeof(MeshRenderVertex));
  item->vb->Unlock();
  item->ib->Lock(0, 0, &p, 0);
  memcpy(p, g->indices.data(), g->indices.size() * 4);
  item->ib->Unlock();
  g->scene.AppendItem(item);
  g->scene.SelectOnly(item);
  g->item = item;

  // Plain OpenGL: its own context on the device's window, the same triangles,
  // a trivial shader; the device's conventions (upper-left origin, depth 0 to
  // 1, less-or-equal depth test, counter-clockwise triangles culled).
  g->glWindow = g->devWindow;
  g->glContext = SDL_GL_CreateContext(g->glWindow);
  SDL_GL_MakeCurrent(g->glWindow, g->glContext);
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glCreateTextures(GL_TEXTURE_2D, 1, &g->target);
  glTextureStorage2D(g->target, 1, GL_RGBA8, kSize, kSize);
  glCreateRenderbuffers(1, &g->depth);
  glNamedRenderbufferStorage(g->depth, GL_DEPTH24_STENCIL8, kSize, kSize);
  glCreateFramebuffers(1, &g->fbo);
  glNamedFramebufferTexture(g->fbo, GL_COLOR_ATTACHMENT0, g->target, 0);
  glNamedFramebufferRenderbuffer(g->fbo, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g->depth);
  glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
  glViewport(0, 0, kSize, kSize);
  glEnable(GL_DEPTH_TEST);
  glCreateVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  g->program = Program(
      "#version 450 core\nlayout(location=0) in vec3 p; layout(location=3) in vec4 c; out vec4 vc;\n"
      "uniform mat4 m; void main() { gl_Position = vec4(p, 1.0) * m; vc = c; }",
      "#version 450 core\nin vec4 vc; out vec4 o; void main() { o = vc; }");
  glCreateBuffers(1, &g->vbo);
  glNamedBufferData(g->vbo, (GLsizeiptr)(g->vertices.size() * sizeof(MeshRenderVertex)), g->vertices.data(),
                    GL_STATIC_DRAW);
  glCreateBuffers(1, &g->ibo);
  glNamedBufferData(g->ibo, (GLsizeiptr)(g->indices.size() * 4), g->indices.data(), GL_STATIC_DRAW);
  SDL_GL_MakeCurrent(g->devWindow, g->devContext);
  g->ok = g->glContext != nullptr;
  return g;
}

void Finish() {
  // Reading a pixel waits for the drawing, as glReadPixels does for plain OpenGL.
  IDirect3DSurface9* bb = nullptr;
  g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  RECT r{0, 0, 1, 1};
  bb->LockRect(&lr, &r, D3DLOCK_READONLY);
  benchmark::DoNotOptimize(*static_cast<DWORD*>(lr.pBits));
  bb->UnlockRect();
  bb->Release();
}

void BM_EditorFrame_1MTriangles_AllPassesShadows(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context or no effect");
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
  // Argument 1: a still scene keeps its shadow map; 0: every frame draws it.
  CShadowMap::KeepUnchangedMap() = state.range(0) != 0;
  auto frame = [&] {
    w->editor.BeginFrame();
    g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
    g_pDevice->BeginScene();
    GetShadowMap()->RenderDepth();
    w->camera.Apply();
    CCameraView view(w->camera);
    w->editor.DrawSceneItems(view);
    g_pDevice->EndScene();
    Finish();
  };
  frame();  // the first frame compiles the programs it uses
  for (auto _ : state) frame();
  CShadowMap::KeepUnchangedMap() = true;
  state.SetItemsProcessed(state.iterations() * w->item->triangleCount);
}

void BM_PlainGL_Draw_1MTriangles(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context or no effect");
  SDL_GL_MakeCurrent(w->glWindow, w->glContext);
  glUseProgram(w->program);
  const D3DXMATRIX& m = w->camera.worldViewProjection;
  glProgramUniformMatrix4fv(w->program, glGetUniformLocation(w->program, "m"), 1, GL_TRUE, &m._11);
  glVertexArrayAttribFormat(w->vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribFormat(w->vao, 3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 32);
  glVertexArrayAttribBinding(w->vao, 0, 0);
  glVertexArrayAttribBinding(w->vao, 3, 0);
  glEnableVertexArrayAttrib(w->vao, 0);
  glEnableVertexArrayAttrib(w->vao, 3);
  glVertexArrayVertexBuffer(w->vao, 0, w->vbo, 0, sizeof(MeshRenderVertex));
  glVertexArrayElementBuffer(w->vao, w->ibo);
  const GLsizei n = (GLsizei)w->indices.size();
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
    GLubyte px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    benchmark::DoNotOptimize(px[0]);
  }
  state.SetItemsProcessed(state.iterations() * (n / 3));
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
}

// One frame of a perspective view while it orbits: an orbit line, the
// view's camera and its whole content draw (scene passes with the selected
// item's outlines, overlays).
void BM_3DViewFrame_1MTriangles_Orbiting(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("no OpenGL 4.5 context or no effect");
  // Argument 0: nothing selected, so no outline; 1: selected; 2: selected,
  // the outline drawn by the item passes (two more draws of the item).
  if (state.range(0) == 0) w->scene.selection.Clear();
  else w->scene.SelectOnly(w->item);
  CEditor::OutlineByItemPasses() = state.range(0) == 2;
  SDL_GL_MakeCurrent(w->devWindow, w->devContext);
  static CSPerspective3DView* view = [] {
    auto* v = new CSPerspective3DView;
    v->SetViewType(0);
    return v;
  }();
  float yaw = 0.3f;
  auto frame = [&] {
    yaw += 0.01f;
    view->Dispatch("Orbit:0.2," + std::to_string(yaw));
    g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
    g_pDevice->BeginScene();
    view->UpdateCamera();
    view->Draw();
    g_pDevice->EndScene();
    Finish();
  };
  frame();  // the first frame compiles the programs it uses
  for (auto _ : state) frame();
  CEditor::OutlineByItemPasses() = false;
  state.SetItemsProcessed(state.iterations() * w->item->triangleCount);
}

BENCHMARK(BM_EditorFrame_1MTriangles_AllPassesShadows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainGL_Draw_1MTriangles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_3DViewFrame_1MTriangles_Orbiting)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
