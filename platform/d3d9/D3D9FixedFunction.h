// Generated GLSL for Direct3D 9 fixed-function drawing: transformed and
// pre-transformed vertices, lights and materials, the texture stage cascade
// (including the bump-environment stage), alpha test and fog. One program per
// state combination, cached for the device's life.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include "platform/d3d9/D3D9StateBlock.h"

// The kind of primitive a draw makes, as rasterisation sees it.
enum D3D9PrimClass : uint8_t { kPrimPoints = 1, kPrimLines = 2, kPrimTriangles = 3 };

// What the current vertex format supplies.
struct D3D9VertexInputs {
  bool rhw = false, xyzw = false, normal = false, diffuse = false, specular = false;
  uint8_t texCount = 0;
  uint8_t texSize[8] = {};
};

#pragma pack(push, 1)
struct D3D9FixedKey {
  uint8_t rhw, xyzw, normal, diffuse, specular, texCount, texSize[8];
  uint8_t lighting, numLights, lightType[8];
  uint8_t diffSrc, ambSrc, specSrc, emisSrc, specularEnable, normalize, localViewer, flat;
  uint8_t fogMode, fogSource, rangeFog;
  uint8_t clipPlanes;  // enabled user clip planes
  struct Stage {
    uint8_t colorOp, alphaOp, carg[3], aarg[3], result, tcIndex, tcMode, ttff, projected, hasTex, signedTex;
  } st[8];
  // Set only when the state makes the primitive matter (wrapping, sprites),
  // so ordinary drawing shares one program across primitive types.
  uint8_t prim;         // D3D9PrimClass, or 0
  uint8_t pointSprite;  // points take their texture coordinates across the sprite
  uint8_t wrap[8];      // D3DWRAP_* bits of each stage's coordinates (lines and triangles)
};
#pragma pack(pop)

// The uniform block of fixed-function programs (std140, row-major matrices).
struct D3D9FixedUniforms {
  float world[16], worldView[16], wvp[16], normalMat[16];
  float texMat[8][16];
  float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
  float ambient[4];
  float lightDiffuse[8][4], lightSpecular[8][4], lightAmbient[8][4], lightPos[8][4], lightDir[8][4],
      lightAtt[8][4], lightSpot[8][4];
  float tfactor[4], fogColor[4], fog[4];  // fog: start, end, density, material power
  float bumpMat[8][4], bumpL[8][4], stageConst[8][4];
  float viewport[4], depthRange[4];
  float clip[6][4];
};

class CD3D9FixedFunction {
 public:
  ~CD3D9FixedFunction();
  // The key of a state; `signedTex` tells per stage whether its texture holds
  // signed values.
  static D3D9FixedKey MakeKey(const D3D9State& s, const D3D9VertexInputs& in, const bool hasTex[8],
                              const bool signedTex[8], D3D9PrimClass prim = kPrimTriangles);
  static void FillUniforms(const D3D9State& s, D3D9FixedUniforms* u);
  // The program for a key, built on first use (0 when it does not build).
  unsigned Program(const D3D9FixedKey& key);
  static std::string VertexBody(const D3D9FixedKey& k);
  static std::string FragmentBody(const D3D9FixedKey& k);
  // The geometry stage that wraps texture coordinates the short way round
  // within each primitive; empty when the key needs none.
  static std::string GeometrySource(const D3D9FixedKey& k);
  size_t CachedPrograms() const { return m_cache.size(); }

 private:
  std::unordered_map<std::string, unsigned> m_cache;
};
