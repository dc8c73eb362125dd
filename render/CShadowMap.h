// The depth of every visible item as seen from the light, rendered once per
// frame into a float texture that the shadowed techniques sample.
#pragma once
#include <cstdint>
#include <vector>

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

  // Off, every frame draws the map again (the read-back tests compare both).
  static bool& KeepUnchangedMap();
  // Depth passes drawn, and frames that kept the map of the last one.
  int passesDrawn = 0;
  int passesKept = 0;

 private:
  // What the last pass drew from: the light, the options and the items it
  // drew with their transforms and pending refills; the buffers its draws
  // read, with their write counts.
  std::vector<uint8_t> SceneSignature(const D3DXMATRIX& viewProjection);
  std::vector<uint8_t> m_lastSignature;
  std::vector<unsigned long long> m_lastBuffers;
  bool m_lastValid = false;
};

CShadowMap* GetShadowMap();
// The instance when one exists, without making one.
CShadowMap* FindShadowMap();
void ResetLightPosition();
void SetLightPosition(float x, float y, float z);
CVec3 GetLightPosition();
CVec3 GetLightDirection();
