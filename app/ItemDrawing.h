// The rules that choose the shared effect's technique for an item, and the
// cull mode of each drawn copy and side.
#pragma once
#include <string>

#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

// Everything the technique choice looks at.
struct TechniqueInputs {
  int pass = 0;
  bool bump = false;
  bool hdrMaterials = false;     // MiscOption "HDR_MATERIALS"
  bool hdrFlag = false;          // property flag 0x100
  bool shadowPass = false;
  bool showDepth = false;
  bool renderShadows = false;
  bool showNormal = false;
  bool isoCapture = false;
  bool depthCapture = false;
  const char* itemTechnique = nullptr;  // CEditItem::GetTechniqueName
  bool alphaMesh = false;
  bool pixelShader3 = false;
  bool layerShade = false;
  bool worldSpaceNorms = false;
};

struct TechniqueChoice {
  std::string name;
  bool bindMask = false;   // "txMask" from the custom brush
  bool bindBump = false;   // "gBumpStrength" and "txBump"
  bool hdr = false;        // HDR vectors and environment textures instead of the light layers
};

TechniqueChoice ChooseTechnique(const TechniqueInputs& in);

// Clockwise when an odd number of the four are true, else counter-clockwise.
DWORD CullModeForPass(bool mirrored, bool backSide, bool flipped, bool mirrorView);

// The copy and side being drawn by CEditItem::Draw; valid during RenderEdges.
struct SDrawState {
  int stateWord = 0;  // bit 0 mirrored copy, bit 1 bump, bit 3 back side
  DWORD cullMode = 0;
  D3DXMATRIX world;
};
const SDrawState& CurrentDrawState();
