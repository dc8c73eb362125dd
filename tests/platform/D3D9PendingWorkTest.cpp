// Held-back work: the hook a layer names runs once before the device's next
// piece of work, its draws land before that work, and the state it set is
// undone.
#include <functional>
#include <string>

#include "D3DTestUtil.h"

using namespace d3dtest;

namespace {

class PendingWorkTest : public DeviceTest {
 protected:
  static void Hook(void* data) {
    auto* self = static_cast<PendingWorkTest*>(data);
    ++self->runs;
    // State of its own, and a red square over the whole target.
    self->dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    self->dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    self->dev->SetFVF(kTLFVF);
    const TLVertex q[4] = {{0, 0, 0.5f, 1, 0xFFFF0000},
                           {(float)kSize, 0, 0.5f, 1, 0xFFFF0000},
                           {0, (float)kSize, 0.5f, 1, 0xFFFF0000},
                           {(float)kSize, (float)kSize, 0.5f, 1, 0xFFFF0000}};
    self->dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TLVertex));
  }
  int runs = 0;
};

struct Trigger {
  const char* name;
  std::function<void(IDirect3DDevice9*)> work;
  bool leavesRed;  // the hook's square still shows afterwards
};

TEST_F(PendingWorkTest, RunsOnceBeforeTheNextWorkAndLeavesTheStateAsItWas) {
  const Trigger triggers[] = {
      {"draw over the left half",
       [](IDirect3DDevice9* d) {
         d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
         DrawRect(0, 0, kSize / 2.0f, (float)kSize, 0xFF00FF00);
       },
       true},
      {"clear", [](IDirect3DDevice9* d) { d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0); }, false},
      {"read-back", [](IDirect3DDevice9*) { ReadBackBuffer(); }, true},
      {"end of scene",
       [](IDirect3DDevice9* d) {
         d->BeginScene();
         d->EndScene();
       },
       true},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.name);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    runs = 0;
    D3D9SetPendingWork(dev, &Hook, this);
    t.work(dev);
    EXPECT_EQ(runs, 1);
    DWORD cull = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, (DWORD)D3DCULL_NONE);
    // Once run, the hook is gone.
    t.work(dev);
    EXPECT_EQ(runs, 1);
    const auto px = ReadBackBuffer();
    EXPECT_EQ(Rgb(At(px, kSize - 2, 10)), t.leavesRed ? 0xFF0000u : 0x0000FFu);
    if (t.leavesRed && std::string(t.name).rfind("draw", 0) == 0) EXPECT_EQ(Rgb(At(px, 2, 10)), 0x00FF00u);
  }
}

TEST_F(PendingWorkTest, RunningItByHandDrawsNowAndOnlyOnce) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  D3D9SetPendingWork(dev, &Hook, this);
  D3D9RunPendingWork(dev);
  D3D9RunPendingWork(dev);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Rgb(At(ReadBackBuffer(), 5, 5)), 0xFF0000u);
}

}  // namespace
