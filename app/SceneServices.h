// Services of the "Misc" commands, the renderer, the paint
// box and the solid builder that the scene document and the item base call.
// Those subsystems install their operations here when they start; an
// operation nobody installed does nothing (queries answer none, false, 0).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

class CChunker;
class CEditItem;
class CFile;
class CSMessageListener;
class CVec3;
struct D3DXMATRIX;
struct IDirect3DTexture9;

struct SSceneServices {

  // Renderer, GUI.
  std::function<void()> requestIdleFrame;

  // Input.
  std::function<bool()> mouseButtonDown;                        // left, right or middle held
  std::function<uint64_t()> clockMs;

};

SSceneServices& GetSceneServices();

// MiscOption numbers read by the scene and the items.
enum MiscOptionId {
  kOptPosing = 13,
  kOptPoseBonesOnly = 14,
  kOptWireframe = 19,
  kOptShowDepth = 22,
  kOptShowNormal = 23,
  kOptHdrMaterials = 25,
  kOptUseShaders = 29,
  kOptPixelShader3 = 30,
  kOptRenderShadows = 31,
  kOptLayerShade = 32,
  kOptWorldSpaceNorms = 33,
  kOptGrid = 35,
  kOptOutlineSelected = 37,
  kOptShowCrossOnSelected = 38,
  kOptShowBoxGroups = 39,
  kOptShowBoxObjects = 40,
  kOptWireFaces = 43,
};
