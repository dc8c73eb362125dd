// D3DX 9: maths (d3dx9math.h), texture loading from image files and effects.
//
// Texture files: BMP, PNG, JPEG, TGA and DDS (DXT1-5, 8/24/32-bit RGB,
// luminance, alpha, R32F and A32B32G32R32F). A missing, damaged or unknown
// file gives a failure code; nothing is read beyond what the file holds.
//
// Effects are our own text format, the contents of "Shaders.bc":
//
//   // comment to the end of the line (outside source blocks)
//   common <<<
//     GLSL shared by every shader: uniform declarations and helpers
//   >>>
//   vertexshader NAME <<<  GLSL with a main() that writes gl_Position  >>>
//   pixelshader NAME <<<   GLSL with a main() that writes oColor        >>>
//   sampler NAME { AddressU = WRAP; MinFilter = LINEAR; ... }
//   technique NAME {
//     pass NAME {
//       VertexShader = NAME;
//       PixelShader = NAME;
//       ZEnable = TRUE; CullMode = NONE; SrcBlend = SRCALPHA; ...
//     }
//   }
//
// Parameters are the `uniform` declarations of the common block and of the
// shaders (float, vec2, vec3, vec4, mat4, int, bool, sampler2D, and arrays of
// them); they are set by name or handle. Matrices are Direct3D row-vector
// matrices: shaders compute `p * M`. Vertex inputs are inPosition, inNormal,
// inColor0, inColor1, inTexCoord0..7, inTangent, inBinormal. Render states
// in a pass are the Direct3D names without "D3DRS_" with numbers, TRUE/FALSE
// or the value names without their prefix (SRCALPHA, CCW, LESSEQUAL, ...);
// sampler states likewise without "D3DSAMP_". Each sampler parameter is
// bound to the texture stage of its order of declaration.
#pragma once
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_DEFAULT_FLOAT 3.402823466e+38f
#define D3DX_FROM_FILE ((UINT)-3)
#define D3DFMT_FROM_FILE ((D3DFORMAT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_HDR = 7,
  D3DXIFF_PFM = 8,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
};

struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

struct ID3DXBuffer : IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

HRESULT D3DXCreateBuffer(DWORD NumBytes, ID3DXBuffer** ppBuffer);

// ---- Textures ----

HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo);
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture9** ppTexture);
#define D3DXGetImageInfoFromFile D3DXGetImageInfoFromFileA
#define D3DXCreateTextureFromFile D3DXCreateTextureFromFileA
#define D3DXCreateTextureFromFileEx D3DXCreateTextureFromFileExA

// ---- Effects ----

typedef const char* D3DXHANDLE;

struct D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
};

enum D3DXINCLUDE_TYPE : DWORD { D3DXINC_LOCAL = 0, D3DXINC_SYSTEM = 1 };

struct ID3DXInclude {
  virtual HRESULT Open(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData, LPCVOID* ppData,
                       UINT* pBytes) = 0;
  virtual HRESULT Close(LPCVOID pData) = 0;
  virtual ~ID3DXInclude() = default;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

struct ID3DXEffectPool : IUnknown {};

#define D3DXFX_DONOTSAVESTATE (1 << 0)
#define D3DXFX_DONOTSAVESHADERSTATE (1 << 1)
#define D3DXFX_DONOTSAVESAMPLERSTATE (1 << 2)
#define D3DXFX_NOT_CLONEABLE (1 << 11)

struct ID3DXEffect : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) = 0;
  virtual D3DXHANDLE GetTechniqueByName(LPCSTR pName) = 0;
  virtual D3DXHANDLE GetTechnique(UINT Index) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE hTechnique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;
  virtual HRESULT ValidateTechnique(D3DXHANDLE hTechnique) = 0;
  virtual HRESULT FindNextValidTechnique(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) = 0;
  virtual HRESULT Begin(UINT* pPasses, DWORD Flags) = 0;
  virtual HRESULT BeginPass(UINT Pass) = 0;
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  virtual HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) = 0;
  virtual HRESULT GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) = 0;
  virtual HRESULT SetBool(D3DXHANDLE hParameter, BOOL b) = 0;
  virtual HRESULT GetBool(D3DXHANDLE hParameter, BOOL* pb) = 0;
  virtual HRESULT SetInt(D3DXHANDLE hParameter, INT n) = 0;
  virtual HRESULT GetInt(D3DXHANDLE hParameter, INT* pn) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE hParameter, FLOAT f) = 0;
  virtual HRESULT GetFloat(D3DXHANDLE hParameter, FLOAT* pf) = 0;
  virtual HRESULT SetFloatArray(D3DXHANDLE hParameter, const FLOAT* pf, UINT Count) = 0;
  virtual HRESULT SetVector(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector) = 0;
  virtual HRESULT GetVector(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) = 0;
  virtual HRESULT SetVectorArray(D3DXHANDLE hParameter, const D3DXVECTOR4* pVector, UINT Count) = 0;
  virtual HRESULT SetMatrix(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT GetMatrix(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
  virtual HRESULT SetMatrixArray(D3DXHANDLE hParameter, const D3DXMATRIX* pMatrix, UINT Count) = 0;
  virtual HRESULT SetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9* pTexture) = 0;
  virtual HRESULT GetTexture(D3DXHANDLE hParameter, IDirect3DBaseTexture9** ppTexture) = 0;
};
typedef ID3DXEffect* LPD3DXEFFECT;

HRESULT D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                         LPD3DXINCLUDE pInclude, DWORD Flags, ID3DXEffectPool* pPool, ID3DXEffect** ppEffect,
                         ID3DXBuffer** ppCompilationErrors);
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, ID3DXEffectPool* pPool,
                                  ID3DXEffect** ppEffect, ID3DXBuffer** ppCompilationErrors);
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileA
