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
  std::function<void()> clearLastDragView;                      // the view layout's last 2D drag view
  std::function<void()> requestIdleFrame;
  std::function<int32_t()> customBrushMaskSlot;                 // -1 without a mask
  std::function<D3DXMATRIX()> customBrushTextureTransform;      // CustomBrush::GetTextureTransform

  // Input.
  std::function<bool()> mouseButtonDown;                        // left, right or middle held
  std::function<uint64_t()> clockMs;

  // Paint box.
  std::function<void(const std::string&)> saveModifiedTextures;

  // Solid builder: the quad item of a voxel merge of the items (quick or
  // smooth), and of a Boolean of A with B; none when the solid is empty.
  std::function<CEditItem*(const std::vector<CEditItem*>&, bool)> mergeItems;
  std::function<CEditItem*(CEditItem*, const std::vector<CEditItem*>&, int)> booleanItems;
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
