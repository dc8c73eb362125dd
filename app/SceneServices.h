// The "Misc" option numbers that the scene and the items read.
#pragma once
#include <cstdint>

#include "platform/win32/win32.h"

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
