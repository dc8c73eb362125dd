// Fixed-function texture stages for drawing without the shared effect: an
// image stage modulated by a light texture looked up by the camera-space
// normal, the additive highlight pass, and the reset to neutral states. All
// act on the host's device (RenderDevice) and keep no state.
#pragma once
#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

struct IDirect3DBaseTexture9;

// Maps a camera-space normal into the light texture, turned by the angle
// about the view axis. Writes only the rotation, zero and offset entries.
D3DXMATRIX* MakeLightTextureMatrix(D3DXMATRIX* out, bool mirrored, float angle);
// (u, v) into the rectangle from (uMin, vMin) to (uMax, vMax).
D3DXMATRIX* MakeTextureRectMatrix(D3DXMATRIX* out, const float& uMin, const float& vMin, const float& uMax,
                                  const float& vMax);

void SetLightStage(DWORD stage, IDirect3DBaseTexture9* texture, const D3DXMATRIX& matrix);
void SetImageStage(DWORD stage, IDirect3DBaseTexture9* texture, bool mirrorU);
void SetImageSpecularStage(DWORD stage, IDirect3DBaseTexture9* texture, bool mirrorU);
void SetModulateStage(DWORD stage);
void ResetTextureStages(DWORD stageCount);

void SetTextureStage(DWORD stage, IDirect3DBaseTexture9* texture);
void SetClampedStage(DWORD stage, IDirect3DBaseTexture9* texture);
void SetSpecularAddStage(DWORD stage);
void SetSpecularModulateStage(DWORD stage);
void SetBumpLightStages(DWORD stage, IDirect3DBaseTexture9* lightTexture, IDirect3DBaseTexture9* bumpTexture,
                        const D3DXMATRIX& matrix, bool mirrorU, const CVec3& lightDirection, bool invert,
                        float strength);
void DisableLighting();
