// One frame of the default workspace's GUI (the layout and drawing of every
// visible panel; the views, which draw the scene, are left out) beside Dear
// ImGui drawing one window with as many buttons, sliders and characters of
// text through the same OpenGL context, in the same run. Both sides end each
// frame with glFinish, so that the GPU's work is counted too.
//
// The program starts as it does for a person: the real application object
// makes its window, device, GUI and first workspace, in a scratch home.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "app/CVorlaApp.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/GuiBatch.h"
#include "gui/CGuiManager.h"
#include "gui/CSPanel.h"
#include "gui/CSSliderControl.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiSkin.h"
#include "panels/CSBaseButtonControl.h"
#include "platform/d3d9/d3d9.h"
#include "render/CEditor.h"
#include "render/RenderDevice.h"

namespace {

// What one GUI frame holds.
struct Counts {
  int panels = 0;
  int buttons = 0;
  int sliders = 0;
  int64_t characters = 0;
};

struct World {
  std::unique_ptr<CVorlaApp> app;
  Counts counts;
  bool ok = false;
  bool imgui = false;
  std::string home;
};

World* g = nullptr;

CGuiManager* Manager() {
  CGuiWorkspace* w = GetGuiWorkspace();
  return w ? w->manager.get() : nullptr;
}

// The panels' half of the workspace's drawing: layout, then every visible
// panel from the last to the first, as the frame draws them over the views.
void DrawGuiPanels() {
  if (CEditor* editor = GetEditor()) editor->frameRepaintMask = 7;
  CGuiManager* m = Manager();
  m->UpdateLayout();
  static std::vector<CSPanel*> list;
  list.clear();
  m->CollectPanels(list, kCollectPanels | kCollectVisible);
  g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->Paint();
}

// CPU time, in microseconds, that the rasteriser's worker threads (Mesa
// llvmpipe's) have spent so far: on a shared machine the frame's wall time
// swings with the load, what the rasteriser had to do much less.
double RasteriserMicroseconds() {
  double total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  while (dirent* e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm.rfind("llvmpipe", 0) != 0) continue;
    double ns = 0;
    std::ifstream(dir + "/schedstat") >> ns;
    total += ns / 1000.0;
  }
  closedir(tasks);
  return total;
}

void CountWidgets(CSPanel* p, Counts& c) {
  if (p->IsHidden()) return;
  ++c.panels;
  if (dynamic_cast<CSSliderControl*>(p)) ++c.sliders;
  else if (dynamic_cast<CSBaseButtonControl*>(p)) ++c.buttons;
  for (CSPanel* child : p->children) CountWidgets(child, c);
}

void GuiFrame() {
  g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, GetSkinColour(0), 1.0f, 0);
  g_pDevice->BeginScene();
  DrawGuiPanels();
  g_pDevice->EndScene();
  glFinish();
}

World* Setup() {
  if (g) return g;
  g = new World();
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  // A scratch home: the program copies its user data there.
  char home[] = "/tmp/vorla-bench-XXXXXX";
  if (!mkdtemp(home)) return g;
  g->home = home;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (g->home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (g->home + "/.local/share").c_str(), 1);
  g->app = std::make_unique<CVorlaApp>();
  if (!g->app->InitInstance()) return g;
  g->app->StartOnFirstPaint();
  if (!g_pDevice || !Manager()) return g;
  // The program's own first frame, then one GUI frame to count what it draws.
  g->app->DrawFrame();
  GetGuiTextState().glyphsDrawn = 0;
  GuiFrame();
  g->counts.characters = GetGuiTextState().glyphsDrawn;
  std::vector<CSPanel*> list;
  Manager()->CollectPanels(list, kCollectPanels | kCollectVisible);
  for (CSPanel* p : list) CountWidgets(p, g->counts);
  g->ok = true;
  return g;
}

void Report(benchmark::State& state) {
  state.counters["panels"] = g->counts.panels;
  state.counters["buttons"] = g->counts.buttons;
  state.counters["sliders"] = g->counts.sliders;
  state.counters["characters"] = (double)g->counts.characters;
}

void BM_VorlaGuiFrame_DefaultWorkspace(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("the program could not start on this display");
  GetGuiBatchCounts() = GuiBatchCounts();
  const double raster = RasteriserMicroseconds();
  for (auto _ : state) GuiFrame();
  Report(state);
  state.counters["device_draws"] = (double)GetGuiBatchCounts().draws / (double)state.iterations();
  state.counters["raster_cpu_us"] = (RasteriserMicroseconds() - raster) / (double)state.iterations();
}

// The same frame with every draw call sent to the device as it comes.
void BM_VorlaGuiFrame_Unbatched(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("the program could not start on this display");
  GuiBatching() = false;
  GetGuiBatchCounts() = GuiBatchCounts();
  for (auto _ : state) GuiFrame();
  GuiBatching() = true;
  Report(state);
  state.counters["device_draws"] = (double)GetGuiBatchCounts().draws / (double)state.iterations();
}

// The same window every frame, as large as its content: the buttons 24 to a
// row, the sliders four to a row, and lines of text making up the rest of the characters (without
// spaces, which neither side draws). Slider values show as 5 characters
// ("0.500"); buttons carry no text, as most of the workspace's are icons.
void ImGuiWindow(const Counts& c, float* values) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::Begin("Workspace", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
  for (int i = 0; i < c.buttons; ++i) {
    ImGui::PushID(i);
    ImGui::Button("##b", ImVec2(16, 16));
    ImGui::PopID();
    if (i % 24 != 23) ImGui::SameLine();
  }
  ImGui::NewLine();
  for (int i = 0; i < c.sliders; ++i) {
    ImGui::PushID(100000 + i);
    ImGui::SetNextItemWidth(200);
    ImGui::SliderFloat("##s", &values[i], 0.0f, 1.0f, "%.3f");
    ImGui::PopID();
    if (i % 4 != 3) ImGui::SameLine();
  }
  ImGui::NewLine();
  static const char kLine[] =
      "Lathe,Loft,Slab,Blob,Cube,Cylinder,Sphere,Sketch,Move,Rotate,Scale,Paint,Sculpt,Smooth,Inflate,"
      "Pinch,Flatten,Layers,Brushes,Materials,Lighting,Groups,Views,Undo";
  int64_t left = c.characters - (int64_t)c.sliders * 5;
  while (left > 0) {
    const int n = (int)std::min<int64_t>(left, 60);
    ImGui::TextUnformatted(kLine, kLine + n);
    left -= n;
  }
  ImGui::End();
}

void BM_ImGuiFrame_SameWidgets(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("the program could not start on this display");
  if (!w->imgui) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    if (!ImGui_ImplOpenGL3_Init("#version 450")) return state.SkipWithError("the ImGui OpenGL back end did not start");
    w->imgui = true;
  }
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  std::vector<float> values(w->counts.sliders, 0.5f);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2((float)width, (float)height);
  io.DeltaTime = 1.0f / 60.0f;
  int64_t drawn = 0;
  const double raster = RasteriserMicroseconds();
  for (auto _ : state) {
    // The device's clear, into the device's render target.
    g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, GetSkinColour(0), 1.0f, 0);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImGuiWindow(w->counts, values.data());
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    drawn = ImGui::GetDrawData()->TotalVtxCount;
  }
  Report(state);
  state.counters["imgui_vertices"] = (double)drawn;
  state.counters["raster_cpu_us"] = (RasteriserMicroseconds() - raster) / (double)state.iterations();
}

// What both frames share: the device's clear of the back buffer and the wait
// for it.
void BM_ClearOnly(benchmark::State& state) {
  World* w = Setup();
  if (!w->ok) return state.SkipWithError("the program could not start on this display");
  for (auto _ : state) {
    g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, GetSkinColour(0), 1.0f, 0);
    glFinish();
  }
}

BENCHMARK(BM_ClearOnly)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_VorlaGuiFrame_DefaultWorkspace)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_VorlaGuiFrame_Unbatched)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_ImGuiFrame_SameWidgets)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
