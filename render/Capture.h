// Off-screen capture: a view drawn into a render target of its own, read
// back, and written as an image file. With a multiplier m the view is drawn
// m x m times, each shifted by a fraction of a pixel, and the passes are
// interleaved into one image m times larger in each direction.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "render/SCamera.h"

class ICaptureView;

// Process-wide capture state, set only around capture passes.
extern int g_captureMultiplier;
extern int g_captureFixedSize;

// Images are width x height pixels of blue, green, red, alpha, rows top-down.
class Capture {
 public:
  Capture(BYTE** image, WORD* width, WORD* height, ICaptureView* view, const SCamera* cameraOverride = nullptr);
  virtual ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The image takes the size of the view on screen (times the multiplier),
  // so that it shows what the view shows; else the back buffer's. A set of
  // pictures of several views takes the size of one of them (`sizeOf`).
  void FitToView(ICaptureView* sizeOf = nullptr) {
    m_fitView = true;
    m_sizeView = sizeOf;
  }
  HRESULT Prepare();
  void RenderPasses();
  virtual void Begin();
  virtual void End();

  UINT TargetWidth() const { return m_targetWidth; }
  UINT TargetHeight() const { return m_targetHeight; }

 private:
  void ReadBack(int row, int column);

  BYTE** m_image;
  WORD* m_width;
  WORD* m_height;
  ICaptureView* m_view;
  UINT m_targetWidth = 0, m_targetHeight = 0;
  float m_savedRect[4] = {0, 0, 1, 1};
  bool m_rectSaved = false;
  bool m_fitView = false;
  ICaptureView* m_sizeView = nullptr;
  int m_multiplier = 1;
  float m_invWidth = 1, m_invHeight = 1;
  bool m_hasCamera = false;
  SCamera m_camera;
  IDirect3DTexture9* m_texture = nullptr;
  IDirect3DSurface9* m_depth = nullptr;
  IDirect3DSurface9* m_savedTarget = nullptr;
  IDirect3DSurface9* m_savedDepth = nullptr;
};

// The capture commands: multiplier 2 for screenshots, 3 for the isometric
// export; -1 runs the turntable set.
void RenderCapture(int multiplier, bool gather, bool iso);
void SaveTgaScreenshot();
void RenderFixedCameraPreview(const std::string& fileName);
// One complete capture of the view; the image (new[]) belongs to the caller.
void RenderViewToImage(BYTE** image, WORD* width, WORD* height, ICaptureView* view);
void SetCaptureCameraBasis(ICaptureView* view);

// 24-bit BMP, bottom-up, the alpha byte dropped; false when the file cannot
// be created.
bool SaveImageFile(const char* fileName, const BYTE* image, int width, int height);
// Uncompressed 32-bit TGA of the image; false when the file cannot be created.
bool WriteTga32(const char* fileName, const BYTE* image, int width, int height);
// 8-bit RGBA PNG of the image, every pixel opaque.
bool SavePngImage(const char* fileName, const BYTE* image, int width, int height);
// The kind of file a chosen name asks for: its extension in any case.
enum class CaptureFileKind { kBmp, kTga, kPng };
CaptureFileKind CaptureFileKindOf(const std::string& path);
// In-place 2 x 2 box reduction; the new width.
int HalveImage(BYTE* image, int width, int height);
int RoundUpToMultiple(int value, int step);
