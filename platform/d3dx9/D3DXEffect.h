// ID3DXEffect over GLSL programs, read from the effect text format described
// in d3dx9.h. Each pass is one linked program; parameters are kept here and
// uploaded when a pass begins and on CommitChanges; each pass gives the
// samplers its program reads the texture stages of their order, as a shader
// has its own sampler registers.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3dx9/d3dx9.h"

class CD3D9Device;

class CD3DXEffect : public CD3D9Unknown<ID3DXEffect> {
 public:
  explicit CD3DXEffect(CD3D9Device* device);
  ~CD3DXEffect() override;
  // Parses and builds; false with the messages in `errors`.
  bool Build(const std::string& text, const D3DXMACRO* defines, std::string* errors, HRESULT* code);

  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) override;
  D3DXHANDLE GetTechniqueByName(LPCSTR pName) override;
  D3DXHANDLE GetTechnique(UINT Index) override;
  HRESULT SetTechnique(D3DXHANDLE hTechnique) override;
  D3DXHANDLE GetCurrentTechnique() override;
  HRESULT ValidateTechnique(D3DXHANDLE hTechnique) override;
  HRESULT FindNextValidTechnique(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) override;
  HRESULT Begin(UINT* pPasses, DWORD Flags) override;
  HRESULT BeginPass(UINT Pass) override;
  HRESULT CommitChanges() override;
  HRESULT EndPass() override;
  HRESULT End() override;
  HRESULT OnLostDevice() override;
  HRESULT OnResetDevice() override { return D3D_OK; }
  HRESULT SetValue(D3DXHANDLE h, LPCVOID pData, UINT Bytes) override;
  HRESULT GetValue(D3DXHANDLE h, LPVOID pData, UINT Bytes) override;
  HRESULT SetBool(D3DXHANDLE h, BOOL b) override;
  HRESULT GetBool(D3DXHANDLE h, BOOL* pb) override;
  HRESULT SetInt(D3DXHANDLE h, INT n) override;
  HRESULT GetInt(D3DXHANDLE h, INT* pn) override;
  HRESULT SetFloat(D3DXHANDLE h, FLOAT f) override;
  HRESULT GetFloat(D3DXHANDLE h, FLOAT* pf) override;
  HRESULT SetFloatArray(D3DXHANDLE h, const FLOAT* pf, UINT Count) override;
  HRESULT SetVector(D3DXHANDLE h, const D3DXVECTOR4* pVector) override;
  HRESULT GetVector(D3DXHANDLE h, D3DXVECTOR4* pVector) override;
  HRESULT SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* pVector, UINT Count) override;
  HRESULT SetMatrix(D3DXHANDLE h, const D3DXMATRIX* pMatrix) override;
  HRESULT GetMatrix(D3DXHANDLE h, D3DXMATRIX* pMatrix) override;
  HRESULT SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* pMatrix, UINT Count) override;
  HRESULT SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** ppTexture) override;

 private:
  enum Kind { kFloat, kInt, kBool, kSampler };
  struct Param {
    std::string name;
    Kind kind = kFloat;
    int components = 1;  // per element: 1..4, or 16 for a matrix
    int count = 1;       // array length
    std::vector<float> f;
    std::vector<int> i;
    IDirect3DBaseTexture9* texture = nullptr;
    std::vector<std::pair<DWORD, DWORD>> samplerStates;
    bool dirty = true;
  };
  struct Pass {
    std::string name, vs, ps;
    std::vector<std::pair<DWORD, DWORD>> states;
    unsigned program = 0;
    std::vector<int> locations;  // per parameter
    std::vector<int> stages;     // per parameter: the texture stage of a sampler the program reads, else -1
  };
  struct Technique {
    std::string name;
    std::vector<Pass> passes;
  };

  Param* FindParam(D3DXHANDLE h);
  Technique* FindTechnique(D3DXHANDLE h);
  HRESULT SetFloats(D3DXHANDLE h, const float* v, size_t n, bool wholeElements);
  void Upload(Pass& pass, bool all);

  CD3D9Device* m_device;
  std::vector<Param> m_params;
  std::vector<Technique> m_techniques;
  std::vector<unsigned> m_programs;
  Technique* m_current = nullptr;
  Pass* m_pass = nullptr;
  bool m_begun = false;
  IDirect3DStateBlock9* m_saved = nullptr;
};
