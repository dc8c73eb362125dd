// The device's settable state, and state blocks that capture and apply it.
#pragma once
#include <bitset>
#include <map>
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3d9/d3d9.h"

#define D3D9_MAX_STAGES 8
#define D3D9_MAX_SAMPLERS 16
#define D3D9_MAX_STREAMS 4

struct D3D9LightSlot {
  D3DLIGHT9 light{};
  bool enabled = false;
};

struct D3D9StreamSlot {
  IDirect3DVertexBuffer9* buffer = nullptr;
  UINT offset = 0;
  UINT stride = 0;
};

// Plain values; the object references are not counted here (the device and
// the state blocks count their own).
struct D3D9State {
  DWORD rs[D3DRS_COUNT] = {};
  DWORD tss[D3D9_MAX_STAGES][D3DTSS_COUNT] = {};
  DWORD samp[D3D9_MAX_SAMPLERS][D3DSAMP_COUNT] = {};
  D3DMATRIX view{}, proj{}, world{}, tex[D3D9_MAX_STAGES]{};
  D3DMATERIAL9 material{};
  std::map<DWORD, D3D9LightSlot> lights;
  float clip[D3DMAXUSERCLIPPLANES][4] = {};
  D3DVIEWPORT9 viewport{};
  RECT scissor{};
  IDirect3DBaseTexture9* textures[D3D9_MAX_SAMPLERS] = {};
  D3D9StreamSlot streams[D3D9_MAX_STREAMS];
  IDirect3DIndexBuffer9* indices = nullptr;
  DWORD fvf = 0;
  IDirect3DVertexDeclaration9* decl = nullptr;
};

// Which parts of the state a recorded block holds.
struct D3D9StateMask {
  std::bitset<D3DRS_COUNT> rs;
  std::bitset<D3D9_MAX_STAGES * D3DTSS_COUNT> tss;
  std::bitset<D3D9_MAX_SAMPLERS * D3DSAMP_COUNT> samp;
  std::bitset<4> transforms;  // view, projection, world, texture matrices
  std::bitset<D3D9_MAX_STAGES> texMatrix;
  bool material = false, viewport = false, scissor = false, fvf = false, decl = false, indices = false;
  std::bitset<D3DMAXUSERCLIPPLANES> clip;
  std::bitset<D3D9_MAX_SAMPLERS> textures;
  std::bitset<D3D9_MAX_STREAMS> streams;
  std::map<DWORD, bool> lights;        // light record set
  std::map<DWORD, bool> lightEnables;  // enable flag set
  void SetAll(const D3D9State& s);
};

class CD3D9Device;

class CD3D9StateBlock : public CD3D9Unknown<IDirect3DStateBlock9> {
 public:
  CD3D9StateBlock(CD3D9Device* device, const D3D9StateMask& mask);
  ~CD3D9StateBlock() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  HRESULT Capture() override;
  HRESULT Apply() override;
  // Copies the masked values from a state (used when recording ends).
  void Take(const D3D9State& s);

 private:
  void Hold(const D3D9State& s);
  void Drop();
  CD3D9Device* m_device;
  D3D9StateMask m_mask;
  D3D9State m_state;
};
