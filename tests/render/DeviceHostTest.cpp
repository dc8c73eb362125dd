// The device host on a hidden window of its own (this program makes no other device).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Object.h"
#include "render/CD3DApplication.h"

namespace {

// A host whose hooks only keep a record: each one appends its name to `calls`, so a test can
// compare the exact order in which the host ran them. Setting `failing` to a hook's name makes
// that hook return E_FAIL, which drives the host down its error path.
class RecordingHost : public CD3DApplication {
 public:
  HRESULT OnDeviceCreated() override { return Log("created"); }
  HRESULT OnDeviceRestored() override { return Log("restored"); }
  HRESULT OnFrameMove() override { return Log("move"); }
  HRESULT OnRender() override {
    // The clear is skipped without a device, but the call is logged either way.
    if (device) device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    return Log("render");
  }
  HRESULT OnDeviceInvalidated() override { return Log("invalidated"); }
  HRESULT OnDeviceDeleted() override { return Log("deleted"); }
  HRESULT Log(const char* what) {
    // Recorded before the result is chosen, so a hook that fails still shows up in the list.
    calls.push_back(what);
    return failing == what ? E_FAIL : S_OK;
  }
  std::vector<std::string> calls;
  std::string failing;
};

class DeviceHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a video driver already set in the environment; the next call
    // passes 1 and overwrites. Both come before the window is made.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    window = D3D9CreateHiddenWindow(160, 120);
    // Skipping leaves SetUp at once and the test body does not run, but TearDown still does, which
    // is why it checks `window` for null.
    if (!window) GTEST_SKIP() << "no offscreen window";
    host.deviceWindow = window;
    host.useDepthBuffer = TRUE;
  }
  void TearDown() override {
    // The device goes before the window it was created on. This also runs after tests that never
    // created the host or whose creation failed.
    host.DestroyEnvironment();
    if (window) D3D9DestroyHiddenWindow(window);
  }
  HWND window = nullptr;
  RecordingHost host;
};

TEST_F(DeviceHostTest, CreatesTheDeviceWithWhatEnumerationChose) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  ASSERT_NE(host.device, nullptr);
  EXPECT_EQ(g_pDevice, host.device);
  EXPECT_TRUE(host.ready);
  EXPECT_TRUE(host.active);
  EXPECT_TRUE(host.windowed);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"created", "restored"}));
  // The card offers a pure hardware device; that is what the device was made with.
  const HostMode& mode = host.adapters[host.currentAdapter]
                             .devices[host.adapters[host.currentAdapter].currentDevice]
                             .modes[host.adapters[host.currentAdapter].devices[0].currentMode];
  EXPECT_EQ(mode.behavior, (DWORD)(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE));
  EXPECT_EQ(host.creationBehavior, mode.behavior);
  EXPECT_EQ(mode.depthStencilFormat, D3DFMT_D16);
  // rfind with start position 0 can match only at the very beginning, so this tests for a prefix;
  // the text after it is left open.
  EXPECT_EQ(std::string(host.deviceStats).rfind("HAL (pure hw vp): ", 0), 0u) << host.deviceStats;
  // Multisampling 8 down to 1 is refused by this device: type 0, quality 0.
  EXPECT_EQ(host.presentParams.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(host.presentParams.MultiSampleQuality, 0u);
  // The size comes from the 160 x 120 hidden window made in SetUp, since the host starts windowed.
  EXPECT_EQ(host.backBufferDesc.Width, 160u);
  EXPECT_EQ(host.backBufferDesc.Height, 120u);
}

// The display offers its modes in any order, some twice at other refresh
// rates and some too small: the device keeps each size of at least 640 x 400
// once, sorted by width, then height, and the 640 x 480 mode is current.
class ModeTable : public CD3D9Object {
 public:
  UINT GetAdapterModeCount(UINT, D3DFORMAT format) override {
    // Any other display format reports no modes, so the whole list is offered under X8R8G8B8
    // alone.
    return format == D3DFMT_X8R8G8B8 ? static_cast<UINT>(modes.size()) : 0;
  }
  HRESULT EnumAdapterModes(UINT, D3DFORMAT, UINT mode, D3DDISPLAYMODE* out) override {
    // Rejecting an index at or past the end keeps the read below within the vector.
    if (!out || mode >= modes.size()) return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
  }
  std::vector<D3DDISPLAYMODE> modes;
};

TEST_F(DeviceHostTest, EnumeratedModesAreDistinctSortedAndLargeEnough) {
  auto* table = new ModeTable;
  const D3DFORMAT x8 = D3DFMT_X8R8G8B8;
  // Eleven entries become six: 512 x 384, 640 x 399 and 639 x 480 each miss a minimum, and the
  // second 800 x 600 and 1024 x 768 differ only in refresh rate.
  table->modes = {{1024, 768, 60, x8}, {800, 600, 75, x8},  {1920, 1080, 60, x8}, {640, 480, 60, x8},
                  {800, 600, 60, x8},  {512, 384, 60, x8},  {1024, 600, 60, x8},  {640, 399, 60, x8},
                  {1280, 400, 60, x8}, {1024, 768, 85, x8}, {639, 480, 60, x8}};
  host.d3d = table;
  ASSERT_EQ(host.EnumerateDevices(), S_OK);
  const HostDevice& dev = host.adapters[0].devices[0];
  EXPECT_STREQ(dev.description, "HAL");
  // Width decides first, so 1280 x 400 follows 1024 x 768 although it is lower; height only orders
  // the two modes that are 1024 wide.
  const std::vector<std::pair<UINT, UINT>> expected = {{640, 480},  {800, 600},  {1024, 600},
                                                       {1024, 768}, {1280, 400}, {1920, 1080}};
  std::vector<std::pair<UINT, UINT>> got;
  for (DWORD i = 0; i < dev.modeCount; ++i) got.emplace_back(dev.modes[i].width, dev.modes[i].height);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(dev.currentMode, 0u) << "640 x 480";
  // Cleared before the release, so that DestroyEnvironment in TearDown finds no pointer to the
  // table.
  host.d3d = nullptr;
  table->Release();
}

TEST_F(DeviceHostTest, ALostDeviceRecoversOnTheNextFrame) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  // Drops the entries left by creation, so the next comparison sees only what the recovery called.
  host.calls.clear();
  D3D9DeviceFrom(host.device)->SimulateDeviceLoss();
  // The frame that finds the device not reset resets it instead of drawing.
  EXPECT_EQ(host.RenderAndPresent(), S_OK);
  // Neither "deleted" nor "created" appears: a reset keeps the device object and only runs the
  // pair of hooks around it. "move" and "render" are absent because this call draws no frame.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"invalidated", "restored"}));
  EXPECT_EQ(host.device->TestCooperativeLevel(), D3D_OK);
  host.calls.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(host.RenderAndPresent(), S_OK);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"move", "render"}));
}

// A new size is requested by writing it into presentParams and then resetting. The host's own
// description and the free function GetBackBufferSize must both report the result.
TEST_F(DeviceHostTest, AResizeResetsToTheNewBackBufferSize) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  host.presentParams.BackBufferWidth = 96;
  host.presentParams.BackBufferHeight = 48;
  ASSERT_EQ(host.ResetEnvironment(), S_OK);
  EXPECT_EQ(host.backBufferDesc.Width, 96u);
  EXPECT_EQ(host.backBufferDesc.Height, 48u);
  UINT w = 0, h = 0;
  GetBackBufferSize(w, h);
  EXPECT_EQ(w, 96u);
  EXPECT_EQ(h, 48u);
}

TEST_F(DeviceHostTest, AFailingHookReleasesTheDeviceAndFails) {
  host.failing = "restored";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(FAILED(host.CreateHost(nullptr)));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(host.device, nullptr);
  EXPECT_EQ(g_pDevice, nullptr);
  // The failing hook is followed by both cleanup hooks, so OnDeviceInvalidated must cope with a
  // restore that did not succeed.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"created", "restored", "invalidated", "deleted"}));
  EXPECT_NE(said.find("This sample will now exit."), std::string::npos) << said;
}

// Pauses are counted, not switched: two calls with true need two with false, and after the first
// of those the host is still not ready.
TEST_F(DeviceHostTest, PausingStopsFramesUntilEveryPauseIsUndone) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  host.SetPaused(true);
  host.SetPaused(true);
  EXPECT_FALSE(host.ready);
  host.SetPaused(false);
  EXPECT_FALSE(host.ready);
  host.SetPaused(false);
  EXPECT_TRUE(host.ready);
}

TEST(DeviceHostMessages, EveryCodeHasItsTextAndKindsTheirTails) {
  EXPECT_EQ(CD3DApplication::ErrorText(kHostResetFailed), "Could not reset the Direct3D device.");
  EXPECT_EQ(CD3DApplication::ErrorText(kHostNoCompatibleDevices), "Could not find any compatible Direct3D\ndevices.");
  EXPECT_EQ(CD3DApplication::ErrorText(E_OUTOFMEMORY), "Not enough memory.");
  EXPECT_EQ(CD3DApplication::ErrorText(D3DERR_OUTOFVIDEOMEMORY), "Not enough video memory.");
  EXPECT_EQ(CD3DApplication::ErrorText((HRESULT)0x80004005),
            "Generic application error. Enable\ndebug output for detailed information.");
  // This test uses no fixture, so it sets the variable itself before a message is shown.
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  CD3DApplication host;
  testing::internal::CaptureStderr();
  // The code passed in comes back unchanged, while the message kind only adds its closing text.
  EXPECT_EQ(host.ShowErrorMessage(kHostNoHardwareDevice, kMsgWarnSwitchToRef), kHostNoHardwareDevice);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("No hardware-accelerated Direct3D devices\nwere found.\n\nSwitching to the reference "
                      "rasterizer,"),
            std::string::npos)
      << said;
}

}  // namespace

namespace {

TEST_F(DeviceHostTest, WindowMessagesOfTheHostsOwnWindow) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  // Zeroed first, so the 100 x 100 minimum can only have come from the handler.
  MINMAXINFO info{};
  host.HandleMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 100);
  EXPECT_EQ(info.ptMinTrackSize.y, 100);
  host.HandleMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(host.active);
  host.HandleMessage(window, WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_TRUE(host.active);
  host.HandleMessage(window, WM_ACTIVATEAPP, 1, 0);
  EXPECT_TRUE(host.hasFocus);
  EXPECT_EQ(host.HandleMessage(window, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
  // Dragging or sizing the window pauses the host, and the matching exit message has to undo it or
  // frames would stay stopped.
  host.HandleMessage(window, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_FALSE(host.ready);
  host.HandleMessage(window, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_TRUE(host.ready);
}

TEST_F(DeviceHostTest, TheLoopEndsWithTheQuitCode) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  // Posted before the loop starts, so RunLoop finds the message waiting and returns its code
  // instead of running on.
  PostQuitMessage(3);
  EXPECT_EQ(host.RunLoop(), 3);
}

TEST_F(DeviceHostTest, TheDeviceDialogWithoutADisplayChangesNothing) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  IDirect3DDevice9* before = host.device;
  host.calls.clear();
  // S_FALSE counts as success for SUCCEEDED, so a caller has to compare with it to learn that
  // nothing was changed.
  EXPECT_EQ(host.RunDeviceDialog(), S_FALSE);
  EXPECT_EQ(host.device, before);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(DeviceHostTest, RecreatingTheDeviceRunsTheHooksAroundIt) {
  ASSERT_EQ(host.CreateHost(nullptr), S_OK);
  host.calls.clear();
  // Unlike a reset, this runs all four hooks: the old device is fully taken down before the new
  // one is announced.
  ASSERT_EQ(RecreateAppDevice(true), S_OK);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"invalidated", "deleted", "created", "restored"}));
  EXPECT_EQ(g_pDevice, host.device);
  EXPECT_TRUE(host.ready);
}

}  // namespace
