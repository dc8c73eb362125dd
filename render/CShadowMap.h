// The depth of every visible item as seen from the light, rendered once per
// frame into a float texture that the shadowed techniques sample.
#pragma once
#include "foundation/Vec.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

class CShadowMap {
 public:
  static constexpr UINT kSize = 1024;

  CShadowMap();
  ~CShadowMap();
  CShadowMap(const CShadowMap&) = delete;
  CShadowMap& operator=(const CShadowMap&) = delete;

  bool IsReady() const { return shadowTexture != nullptr; }
  HRESULT CreateResources();
  void ReleaseResources();
  // Draws the depth pass; skipped on the backup renderer and when the float
  // target could not be made.
  void RenderDepth();

  D3DXMATRIX lightProjection;
  D3DXMATRIX lightView;
  IDirect3DTexture9* shadowTexture = nullptr;
  IDirect3DSurface9* shadowDepth = nullptr;
  float lightFieldOfView = 0.5235988f;
  BOOL enabled = TRUE;
};

CShadowMap* GetShadowMap();
// The instance when one exists, without making one.
CShadowMap* FindShadowMap();
void ResetLightPosition();
void SetLightPosition(float x, float y, float z);
CVec3 GetLightPosition();
CVec3 GetLightDirection();
