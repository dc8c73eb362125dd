#include "render/MeshRenderDeclaration.h"

#include "render/CD3DApplication.h"

IDirect3DVertexDeclaration9* MeshRenderDeclaration() {
  static IDirect3DDevice9* owner = nullptr;
  static IDirect3DVertexDeclaration9* declaration = nullptr;
  if (!g_pDevice) return nullptr;
  if (owner != g_pDevice) {
    if (declaration) declaration->Release();
    declaration = nullptr;
    owner = g_pDevice;
    static const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 36, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    if (FAILED(g_pDevice->CreateVertexDeclaration(elements, &declaration))) declaration = nullptr;
  }
  return declaration;
}
