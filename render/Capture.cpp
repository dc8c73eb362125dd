/*
 * Draws views into an off-screen target, copies each pass to memory and writes the result as BMP,
 * TGA or PNG. A Capture is used in the order constructor, FitToView if wanted, Prepare,
 * RenderPasses; Prepare allocates the image, which the caller must delete[], and the destructor
 * releases the device objects and puts the view's rectangle back. The commands steer a capture
 * through process-wide values, such as the multiplier and the alpha, depth and iso flags, which
 * they set around the passes and reset afterwards.
 */
#include "render/Capture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "foundation/Bmp24Image.h"
#include "foundation/PngFileReader.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CShadowMap.h"
#include "render/CameraVectors.h"
#include "render/CaptureView.h"
#include "render/GatherKernel.h"
#include "render/RenderSwitches.h"

int g_captureMultiplier = 1;
int g_captureFixedSize = -1;

namespace {

constexpr int kOptManipulator = 36;
constexpr float kPi = 3.14159265358979f;

// Sets a MiscOption for the life of the object and gives its value back after.
class ScopedOption {
 public:
  ScopedOption(int option, bool value) : m_option(option), m_saved(AppService::MiscOption(option)) {
    AppService::SetMiscOption(option, value);
  }
  ~ScopedOption() { AppService::SetMiscOption(m_option, m_saved); }
  ScopedOption(const ScopedOption&) = delete;
  ScopedOption& operator=(const ScopedOption&) = delete;

 private:
  int m_option;
  bool m_saved;
};

// Unlike ScopedOption this does not remember the old value: the flag ends up false even if it was
// true before, so two scopes on one flag must not be nested.
struct ScopedFlag {
  explicit ScopedFlag(bool& flag) : f(flag) { f = true; }
  ~ScopedFlag() { f = false; }
  bool& f;
};

D3DFORMAT AutoDepthFormat() {
  if (CD3DApplication* host = GetD3DHost())
    if (host->presentParams.EnableAutoDepthStencil) return host->presentParams.AutoDepthStencilFormat;
  D3DFORMAT format = D3DFMT_D24S8;
  IDirect3DSurface9* depth = nullptr;
  if (g_pDevice && SUCCEEDED(g_pDevice->GetDepthStencilSurface(&depth)) && depth) {
    D3DSURFACE_DESC d;
    if (SUCCEEDED(depth->GetDesc(&d))) format = d.Format;
    depth->Release();
  }
  return format;
}

void ReportUnwritable(const std::string& path) {
  const std::string text = "Could not write the file\n" + path;
  MessageBox(nullptr, text.c_str(), "Vorla 3D", MB_OK | MB_ICONEXCLAMATION);
}

// Writes the image as the name's extension asks; a file that cannot be
// created is reported and the program goes on.
bool WriteImageAsNamed(const std::string& path, const BYTE* image, int width, int height) {
  bool ok = false;
  switch (CaptureFileKindOf(path)) {
    case CaptureFileKind::kTga: ok = WriteTga32(path.c_str(), image, width, height); break;
    case CaptureFileKind::kPng: ok = SavePngImage(path.c_str(), image, width, height); break;
    case CaptureFileKind::kBmp: ok = SaveImageFile(path.c_str(), image, width, height); break;
  }
  if (!ok) ReportUnwritable(path);
  return ok;
}

bool SaveBmpOrReport(const std::string& path, const BYTE* image, int width, int height) {
  const bool ok = SaveImageFile(path.c_str(), image, width, height);
  if (!ok) ReportUnwritable(path);
  return ok;
}

// The red byte of an alpha pass becomes the alpha of the colour image.
void TakeAlphaFromRed(BYTE* colour, const BYTE* alpha, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) colour[i * 4 + 3] = alpha[i * 4 + 2];
}

void ClearDepthAndStencil() {
  if (g_pDevice) g_pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.0f, 0);
}

std::string LowerExtension(const std::string& path) {
  // A dot before the last slash belongs to a folder: C:/v1.2/shot has its dot at 5 and its last
  // slash at 7, so the result is empty. Shot.TGA gives tga.
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

// ---- Capture ----

Capture::Capture(BYTE** image, WORD* width, WORD* height, ICaptureView* view, const SCamera* cameraOverride)
    : m_image(image), m_width(width), m_height(height), m_view(view) {
  // The camera is copied, so the passes update m_camera and not the caller's object.
  if (cameraOverride) {
    m_camera = *cameraOverride;
    m_hasCamera = true;
  }
}

Capture::~Capture() {
  if (m_depth) m_depth->Release();
  if (m_texture) m_texture->Release();
  // The rectangle is put back if Prepare got as far as reading it; without the flag, a capture
  // that failed early would force the default full rectangle on the view.
  if (m_view && m_rectSaved) m_view->SetLayoutRect(m_savedRect);
  AppService::RequestRedraw(7);
}

// Chooses the size, allocates the zeroed image, then creates the colour texture and the depth
// surface. Device creation can fail after the image and its size were handed out, so callers free
// the image on failure too.
HRESULT Capture::Prepare() {
  *m_image = nullptr;
  m_multiplier = std::max(1, g_captureMultiplier);
  UINT w = 0, h = 0;
  bool exact = false;
  if (g_captureFixedSize > 0) {
    w = h = static_cast<UINT>(g_captureFixedSize);
  } else if (ICaptureView* fit = m_sizeView ? m_sizeView : m_view; m_fitView && fit) {
    float rect[4];
    fit->GetLayoutRect(rect);
    const RECT area = GetViewArea();
    // A fitted size is used unrounded to 16. A view from 0.25 to 0.75 of an area 1283 wide
    // measures 641.5, which lround makes 642. The max with 0 keeps a reversed rectangle from
    // turning into a huge unsigned size.
    w = static_cast<UINT>(std::max(0L, std::lround((rect[2] - rect[0]) * static_cast<float>(area.right - area.left))));
    h = static_cast<UINT>(std::max(0L, std::lround((rect[3] - rect[1]) * static_cast<float>(area.bottom - area.top))));
    exact = w > 0 && h > 0;
    if (!exact) GetBackBufferSize(w, h);
  } else {
    GetBackBufferSize(w, h);
  }
  // Back buffer and fixed sizes go up to a multiple of 16: 1366 x 768 becomes 1376 x 768, while
  // 1024 stays as it is.
  if (!exact) {
    w = static_cast<UINT>(RoundUpToMultiple(static_cast<int>(w), 16));
    h = static_cast<UINT>(RoundUpToMultiple(static_cast<int>(h), 16));
  }
  // The image's sides are stored as 16-bit values.
  if (w == 0 || h == 0 || w * m_multiplier > 0xFFFF || h * m_multiplier > 0xFFFF) return E_FAIL;
  m_targetWidth = w;
  m_targetHeight = h;
  m_invWidth = 1.0f / static_cast<float>(w);
  m_invHeight = 1.0f / static_cast<float>(h);
  const size_t bytes = static_cast<size_t>(w) * h * m_multiplier * m_multiplier * 4;
  *m_image = new (std::nothrow) BYTE[bytes];
  if (!*m_image) return E_OUTOFMEMORY;
  std::memset(*m_image, 0, bytes);
  *m_width = static_cast<WORD>(w * m_multiplier);
  *m_height = static_cast<WORD>(h * m_multiplier);
  if (m_view) {
    m_view->GetLayoutRect(m_savedRect);
    m_rectSaved = true;
  }
  if (!g_pDevice) return E_FAIL;
  HRESULT hr = g_pDevice->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &m_texture,
                                        nullptr);
  if (FAILED(hr)) {
    m_texture = nullptr;
    return hr;
  }
  hr = g_pDevice->CreateDepthStencilSurface(w, h, AutoDepthFormat(), D3DMULTISAMPLE_NONE, 0, TRUE, &m_depth, nullptr);
  if (FAILED(hr)) m_depth = nullptr;
  return hr;
}

// Both getters add a reference to the surfaces bound so far; End binds them again and releases
// them, so the two calls belong in pairs. The caller must have checked the device and the texture.
void Capture::Begin() {
  g_pDevice->GetRenderTarget(0, &m_savedTarget);
  g_pDevice->GetDepthStencilSurface(&m_savedDepth);
  IDirect3DSurface9* level = nullptr;
  if (SUCCEEDED(m_texture->GetSurfaceLevel(0, &level))) {
    g_pDevice->SetRenderTarget(0, level);
    level->Release();
  }
  g_pDevice->SetDepthStencilSurface(m_depth);
  // The clear of each pass covers the viewport: the whole target, not what
  // the last drawing on screen left set.
  D3DVIEWPORT9 whole{0, 0, m_targetWidth, m_targetHeight, 0.0f, 1.0f};
  g_pDevice->SetViewport(&whole);
  SetDrawingSurfaceSize(m_targetWidth, m_targetHeight);
}

void Capture::End() {
  SetDrawingSurfaceSize(0, 0);
  g_pDevice->SetRenderTarget(0, m_savedTarget);
  g_pDevice->SetDepthStencilSurface(m_savedDepth);
  if (m_savedTarget) m_savedTarget->Release();
  if (m_savedDepth) m_savedDepth->Release();
  m_savedTarget = m_savedDepth = nullptr;
}

// Runs m x m passes, each one bound, cleared, shifted, drawn, unbound and then spread by ReadBack
// over its own pixels of the image. It may be called again on the same Capture: WriteDepthImages
// does so to get a second picture over the first.
void Capture::RenderPasses() {
  // Nothing is bound, drawn or read without both device objects and the image.
  if (!g_pDevice || !m_texture || !m_depth || !*m_image || !m_view) return;
  const int m = m_multiplier;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) {
      Begin();
      if (SUCCEEDED(g_pDevice->BeginScene())) {
        const DWORD colour = g_alphaCaptureFlag ? 0 : CaptureViewBackground();
        // The stencil apart: a depth format without one refuses the whole clear.
        const float depth = g_backDepthCaptureFlag ? 0.0f : 1.0f;
        g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, depth, 0);
        g_pDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, colour, depth, 0);
        // A back depth pass turns the test round: from a buffer cleared to 0, GREATER keeps the
        // farthest surface, where the normal pass starts at 1 and keeps the nearest.
        g_pDevice->SetRenderState(D3DRS_ZFUNC, g_backDepthCaptureFlag ? D3DCMP_GREATER : D3DCMP_LESSEQUAL);
        // Pass (i, j) moves the content up by i/m and left by j/m of a pixel,
        // so that image pixel (x m + j, y m + i) samples its own place.
        const float dx = j * m_invWidth / m, dy = i * m_invHeight / m;
        // The rectangle keeps its size of 1 and just moves. With m = 2 and a target 800 wide, pass
        // j = 1 has dx = 1 / 800 / 2 = 0.000625, half a target pixel. It must be set before the
        // camera update that takes it up.
        const float rect[4] = {-dx, -dy, 1 - dx, 1 - dy};
        m_view->SetLayoutRect(rect);
        if (m_hasCamera) {
          // The override gets a 1 by 1 aspect, which suits the square target of
          // RenderFixedCameraPreview; the view's own camera is not updated on this path.
          m_camera.UpdateForAspect(1, 1);
          PublishCameraVectors(m_camera);
        } else {
          m_view->UpdateCamera();
        }
        m_view->Draw();
        g_pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        g_pDevice->EndScene();
      }
      End();
      ReadBack(i, j);
    }
  }
}

// Copies the target into system memory, where it can be locked, and spreads its pixels m apart
// over the image. When a step fails, this pass's pixels keep what they held.
void Capture::ReadBack(int row, int column) {
  IDirect3DSurface9* level = nullptr;
  if (FAILED(m_texture->GetSurfaceLevel(0, &level)) || !level) return;
  IDirect3DSurface9* copy = nullptr;
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(level->GetDesc(&desc)) &&
      SUCCEEDED(g_pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                       nullptr)) &&
      copy && SUCCEEDED(g_pDevice->GetRenderTargetData(level, copy))) {
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      const int m = m_multiplier;
      const size_t imageWidth = static_cast<size_t>(m_targetWidth) * m;
      BYTE* image = *m_image;
      for (UINT y = 0; y < m_targetHeight; ++y) {
        // Pitch can be larger than the width times 4, so source rows are found by Pitch.
        const BYTE* src = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        // With m = 2 and a target 800 wide, pass (1, 0) puts target row 3 at image row 3 * 2 + 1 =
        // 7, which starts at pixel 7 * 1600 = 11200; the inner loop then steps 8 bytes, skipping
        // the pixels of the other passes.
        BYTE* dst = image + ((static_cast<size_t>(y) * m + row) * imageWidth + column) * 4;
        for (UINT x = 0; x < m_targetWidth; ++x, src += 4, dst += static_cast<size_t>(m) * 4) std::memcpy(dst, src, 4);
      }
      copy->UnlockRect();
    }
  }
  if (copy) copy->Release();
  level->Release();
}

// ---- captures ----

void RenderViewToImage(BYTE** image, WORD* width, WORD* height, ICaptureView* view) {
  *image = nullptr;
  *width = *height = 0;
  Capture capture(image, width, height, view);
  capture.FitToView();
  if (SUCCEEDED(capture.Prepare())) {
    capture.RenderPasses();
    return;
  }
  // Without its target nothing was drawn: no image rather than a blank one.
  delete[] *image;
  *image = nullptr;
  *width = *height = 0;
}

void SetCaptureCameraBasis(ICaptureView* view) {
  ID3DXEffect* effect = GetEffect();
  if (!effect || !view) return;
  const SCamera& camera = view->Camera();
  CVec3 ahead = camera.lookAt - camera.eye;
  if (ahead.Length() != 0) ahead.Normalise();
  CVec3 right;
  // Up x ahead points opposite to the side stored by PublishCameraVectors, which is ahead x up: up
  // (0, 1, 0) and ahead (0, 0, 1) give (1, 0, 0) here.
  D3DXVec3Cross(&right, &camera.up, &ahead);
  if (right.Length() != 0) right.Normalise();
  const D3DXVECTOR4 up4(camera.up.x, camera.up.y, camera.up.z, 0), ahead4(ahead.x, ahead.y, ahead.z, 0),
      right4(right.x, right.y, right.z, 0);
  effect->SetVector("gCamUp", &up4);
  effect->SetVector("gCamAhead", &ahead4);
  effect->SetVector("gCamRight", &right4);
}

namespace {

// The three front and back depth images of the isometric export.
void WriteDepthImages(const std::string& path, int width, int height, ICaptureView* main) {
  const size_t pixels = static_cast<size_t>(width) * height;
  std::vector<BYTE> combined(pixels * 4, 0);
  ScopedFlag depth(g_depthCaptureFlag);
  const int slots[3] = {4, 6, 8};
  for (int k = 0; k < 3; ++k) {
    ICaptureView* view = CaptureViewOfSlot(slots[k]);
    BYTE* image = nullptr;
    WORD w = 0, h = 0;
    {
      Capture capture(&image, &w, &h, view);
      // Sized as the main picture, so that all pictures of the set line up.
      capture.FitToView(main);
      if (SUCCEEDED(capture.Prepare()) && static_cast<size_t>(w) * h == pixels) {
        capture.RenderPasses();
        // The front depth is parked in the blue byte of combined, because the second RenderPasses
        // call overwrites image.
        for (size_t p = 0; p < pixels; ++p) combined[p * 4] = image[p * 4 + 1];
        g_backDepthCaptureFlag = true;
        capture.RenderPasses();
        g_backDepthCaptureFlag = false;
        for (size_t p = 0; p < pixels; ++p) {
          const int f = combined[p * 4], b = image[p * 4 + 1];
          // t is back minus front, but at least 1 wherever the front value is not 0. Front 100 and
          // back 160 give the bytes 100, 160, 60; front and back 100 give 100, 101, 1; both 0 stay
          // 0.
          const int t = b - f >= 1 ? b - f : (f != 0 ? 1 : 0);
          combined[p * 4 + 0] = static_cast<BYTE>(f);
          combined[p * 4 + 1] = static_cast<BYTE>(std::min(f + t, 255));
          combined[p * 4 + 2] = static_cast<BYTE>(t);
          combined[p * 4 + 3] = 255;
        }
        SaveBmpOrReport(path + "Depth" + std::to_string(k) + ".BMP", combined.data(), width, height);
      }
    }
    delete[] image;
  }
}

void WriteIsoImages(ICaptureView* view, const std::string& path) {
  ScopedOption grid(kOptGrid, false), manipulator(kOptManipulator, false), outline(kOptOutlineSelected, false);
  BYTE* image = nullptr;
  WORD w = 0, h = 0;
  {
    Capture capture(&image, &w, &h, view);
    capture.FitToView();
    if (SUCCEEDED(capture.Prepare())) {
      SetCaptureCameraBasis(view);
      {
        ScopedFlag iso(g_isoCaptureFlag);
        capture.RenderPasses();
      }
      SaveBmpOrReport(path + "Iso.BMP", image, w, h);
    }
  }
  delete[] image;
  if (w && h) WriteDepthImages(path, w, h, view);
}

void WriteGatherImage(ICaptureView* view, const std::string& path, BYTE* image, int width, int height) {
  ScopedOption grid(kOptGrid, false), manipulator(kOptManipulator, false), outline(kOptOutlineSelected, false),
      depthShown(kOptShowDepth, true);
  GatherKernel kernel(width, height, 4.0f, 4.0f);
  float* depth = kernel.DepthImage().Data();
  const size_t pixels = static_cast<size_t>(width) * height;
  int passes = 0;
  // The depth passes clear to 0, so that the background reads as no depth
  // whatever the view's background colour.
  ScopedFlag clearToZero(g_alphaCaptureFlag);
  for (int s = 0; s < 8; ++s) {
    // The offset grows in eight equal steps from 0 and the passes are averaged below, so the depth
    // can take values between the steps of a single 8-bit pass.
    g_depthDitherOffset = s * 0.0013070588235294118f * 0.125f;
    BYTE* pass = nullptr;
    WORD w = 0, h = 0;
    RenderViewToImage(&pass, &w, &h, view);
    if (pass && static_cast<size_t>(w) * h == pixels) {
      if (s == 0) SaveBmpOrReport(path + "Depth0.BMP", pass, w, h);
      ++passes;
      // The three colour bytes add up to 0 to 765, which becomes a depth of 0 to 4: three times
      // 255 gives 4, three times 51 gives 0.8.
      for (size_t p = 0; p < pixels; ++p)
        depth[p] += (pass[p * 4] + pass[p * 4 + 1] + pass[p * 4 + 2]) * 4.0f / 765.0f;
    }
    delete[] pass;
  }
  g_depthDitherOffset = 0;
  if (passes)
    for (size_t p = 0; p < pixels; ++p) depth[p] /= static_cast<float>(passes);
  // From here on the caller's colour image is overwritten with grey, so RenderCapture calls this
  // after its other files are written.
  kernel.ComputeOcclusion(image);
  kernel.SmoothOcclusion(image);
  SaveBmpOrReport(path + "Gather.BMP", image, width, height);
}

}  // namespace

void RenderCapture(int multiplier, bool gather, bool iso) {
  if (multiplier == -1) {
    SaveTgaScreenshot();
    return;
  }
  static CFileDialog dialog(FALSE, "bmp", "Screenshot", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                            "BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|All Files (*.*) |*.*||");
  g_captureMultiplier = multiplier;
  if (dialog.DoModal() == IDOK) {
    ICaptureView* view = CaptureViewOfSlot(0);
    if (iso) {
      ICaptureView* main = CaptureMainView();
      view = main && main->Is3DView() ? main : CaptureViewOfSlot(11);
    }
    BYTE* image = nullptr;
    WORD w = 0, h = 0;
    RenderViewToImage(&image, &w, &h, view);
    const std::string path = static_cast<const char*>(dialog.GetPathName());
    if (image) {
      // The BMP writer drops alpha and the PNG writer sets it to 255, so the second render is made
      // for TGA alone.
      if (CaptureFileKindOf(path) == CaptureFileKind::kTga) {
        BYTE* alpha = nullptr;
        WORD aw = 0, ah = 0;
        {
          ScopedFlag flag(g_alphaCaptureFlag);
          RenderViewToImage(&alpha, &aw, &ah, view);
        }
        if (alpha && aw == w && ah == h) TakeAlphaFromRed(image, alpha, static_cast<size_t>(w) * h);
        delete[] alpha;
      }
      WriteImageAsNamed(path, image, w, h);
      if (iso) WriteIsoImages(view, path);
      if (gather) WriteGatherImage(view, path, image, w, h);
    } else {
      MessageBox(nullptr, "The view could not be captured.", "Vorla 3D", MB_OK | MB_ICONEXCLAMATION);
    }
    delete[] image;
  }
  g_captureMultiplier = 1;
  ClearDepthAndStencil();
}

void SaveTgaScreenshot() {
  static CFileDialog dialog(FALSE, "tga", "Screenshot", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                            "TGA (*.tga) |*.tga|All Files (*.*) |*.*||");
  g_captureMultiplier = 1;
  if (dialog.DoModal() != IDOK) return;
  const std::string path = static_cast<const char*>(dialog.GetPathName());
  // The last four characters are cut to make room for the number: shot.tga gives shot1.tga to
  // shot7.tga.
  const std::string base = path.size() >= 4 ? path.substr(0, path.size() - 4) : path;
  ICaptureView* view = CaptureViewOfSlot(0);
  if (!view) return;
  const float yaw = view->Camera().yaw;
  const int angles[7] = {-15, -12, -7, 0, 7, 12, 15};
  for (int n = 1; n <= 7; ++n) {
    // The angles are degrees from the saved yaw and do not add up from shot to shot: the first is
    // yaw - 0.2618 radians, the fourth yaw itself.
    view->Camera().yaw = yaw + angles[n - 1] * kPi / 180.0f;
    BYTE* colour = nullptr;
    BYTE* alpha = nullptr;
    WORD w = 0, h = 0, aw = 0, ah = 0;
    RenderViewToImage(&colour, &w, &h, view);
    {
      ScopedFlag flag(g_alphaCaptureFlag);
      RenderViewToImage(&alpha, &aw, &ah, view);
    }
    if (colour) {
      if (alpha && aw == w && ah == h) TakeAlphaFromRed(colour, alpha, static_cast<size_t>(w) * h);
      const std::string name = base + std::to_string(n) + ".tga";
      if (!WriteTga32(name.c_str(), colour, w, h)) ReportUnwritable(name);
    }
    delete[] colour;
    delete[] alpha;
  }
  view->Camera().yaw = yaw;
  // Restoring the yaw alone is not enough: the camera was last computed for the seventh angle, so
  // it is updated again.
  view->Camera().Update();
  g_captureMultiplier = 1;
}

void RenderFixedCameraPreview(const std::string& fileName) {
  if (auto* scene = GetScene()) scene->UpdateHierarchyTransforms();
  if (CShadowMap* map = FindShadowMap()) map->RenderDepth();
  g_captureMultiplier = 1;
  g_captureFixedSize = 1024;
  {
    ScopedOption grid(kOptGrid, false), manipulator(kOptManipulator, false), outline(kOptOutlineSelected, false);
    ICaptureView* view = CaptureViewOfSlot(11);
    BYTE* image = nullptr;
    WORD w = 0, h = 0;
    if (view) {
      Capture capture(&image, &w, &h, view, &view->Camera());
      if (SUCCEEDED(capture.Prepare())) {
        capture.RenderPasses();
        // The 1024 x 1024 picture is averaged down to 512 x 512; HalveImage returns the new width,
        // and the height is halved by the caller.
        const int half = HalveImage(image, w, h);
        if (!SaveImageFile(fileName.c_str(), image, half, h / 2)) ReportUnwritable(fileName);
      }
    }
    delete[] image;
  }
  g_captureFixedSize = -1;
}

// ---- image files ----

bool SaveImageFile(const char* fileName, const BYTE* image, int width, int height) {
  if (!fileName || width < 0 || height < 0 || (!image && width && height)) return false;
  // Starting at the last row with a negative stride gives the bottom-up order: a 4 x 3 image
  // starts at byte 32 and steps by -16.
  const BYTE* lastRow = image ? image + static_cast<size_t>(width) * 4 * (height > 0 ? height - 1 : 0) : nullptr;
  return WriteBmp24(fileName, lastRow, -static_cast<ptrdiff_t>(width) * 4, width, height);
}

bool WriteTga32(const char* fileName, const BYTE* image, int width, int height) {
  if (!fileName || width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF || (!image && width && height))
    return false;
  FILE* f = NativeFOpen(fileName, "wb");
  if (!f) return false;
  BYTE header[18] = {};
  header[2] = 2;  // uncompressed true colour
  StoreLE16(header + 12, static_cast<WORD>(width));
  StoreLE16(header + 14, static_cast<WORD>(height));
  header[16] = 32;
  header[17] = 8;  // eight alpha bits, rows bottom-up
  bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // Rows go out from the last to the first, matching the bottom-up origin in the header; the first
  // short write ends the loop.
  for (int y = height - 1; ok && y >= 0; --y)
    ok = rowBytes == 0 || fwrite(image + rowBytes * y, 1, rowBytes, f) == rowBytes;
  static const char kFooter[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S',
                                   'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', 0};
  ok = ok && fwrite(kFooter, 1, sizeof kFooter, f) == sizeof kFooter;
  // fclose comes first in the test so that the file is closed even after a failed write, and a
  // failed final flush counts as an error.
  return fclose(f) == 0 && ok;
}

bool SavePngImage(const char* fileName, const BYTE* image, int width, int height) {
  if (!image || width <= 0 || height <= 0) return false;
  std::vector<BYTE> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t p = 0; p < rgba.size() / 4; ++p) {
    rgba[p * 4 + 0] = image[p * 4 + 2];
    rgba[p * 4 + 1] = image[p * 4 + 1];
    rgba[p * 4 + 2] = image[p * 4 + 0];
    rgba[p * 4 + 3] = 255;
  }
  return WritePngRgba(fileName, rgba.data(), width, height);
}

CaptureFileKind CaptureFileKindOf(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == "tga") return CaptureFileKind::kTga;
  if (ext == "png") return CaptureFileKind::kPng;
  // An extension other than these two, or none, means BMP.
  return CaptureFileKind::kBmp;
}

int HalveImage(BYTE* image, int width, int height) {
  if (height < 2 || !image) return width;
  const int half = width / 2;
  // Working in place is possible because the output index y * half + x never passes the first
  // source index 2y * width + 2x. An odd last row or column is dropped: width 5 gives 2. Averages
  // are cut, not rounded: 10, 11, 11, 11 gives 43 >> 2 = 10.
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < half; ++x) {
      const BYTE* a = image + (static_cast<size_t>(2 * y) * width + 2 * x) * 4;
      const BYTE* b = a + static_cast<size_t>(width) * 4;
      BYTE* out = image + (static_cast<size_t>(y) * half + x) * 4;
      for (int c = 0; c < 4; ++c) out[c] = static_cast<BYTE>((a[c] + a[c + 4] + b[c] + b[c + 4]) >> 2);
    }
  return half;
}

int RoundUpToMultiple(int value, int step) {
  // Meant for values of 0 and up: 1366 with step 16 gives (85 + 1) * 16 = 1376. Step 0 returns the
  // value and avoids a division by zero.
  if (step == 0 || value % step == 0) return value;
  return (value / step + 1) * step;
}
