// Bump mapping helpers: normal maps made from height textures, and the
// fixed-function bump-environment stage.
#pragma once
#include <cstdint>

#include "foundation/Vec.h"
#include "platform/win32/win32.h"

struct IDirect3DTexture9;
struct IDirect3DBaseTexture9;

// A new A8R8G8B8 texture of the height texture's size whose pixels hold the
// unit normals of the height field (first byte of each pixel x 0.05 / 255)
// as red x, green y, blue z and alpha 255; none when it cannot be made. The
// caller owns it.
IDirect3DTexture9* CreateNormalMapTexture(IDirect3DTexture9* height);

struct BumpStageState {
  int32_t value = 0;
  IDirect3DTexture9* normalMap = nullptr;

  void Init() { value = 60; }
  // Sets the stage to bump-environment mapping with a 2 x 2 matrix that turns
  // the light direction into the published camera's screen axes.
  void SetupBumpEnvMapStage(DWORD stage, IDirect3DBaseTexture9* texture, const CVec3& lightDirection, bool flip,
                            float strength);
};

BumpStageState& GetBumpStageState();
