/*
 * Creates the mesh vertex layout on demand and caches it together with the device it was made on.
 * A changed device or an empty cache leads to a new one.
 */
#include "render/MeshRenderDeclaration.h"

#include "render/CD3DApplication.h"

namespace {
IDirect3DDevice9* g_owner = nullptr;
IDirect3DVertexDeclaration9* g_declaration = nullptr;
}  // namespace

IDirect3DVertexDeclaration9* MeshRenderDeclaration() {
  if (!g_pDevice) return nullptr;
  if (g_owner != g_pDevice || !g_declaration) {
    ReleaseMeshRenderDeclaration();
    // Offsets are running byte sums: 12 for each FLOAT3, 8 for the FLOAT2, 4 for the colour, 4 for
    // the last float, 40 in all.
    static const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 36, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    // A failure leaves null, so the next call tries again.
    if (FAILED(g_pDevice->CreateVertexDeclaration(elements, &g_declaration))) g_declaration = nullptr;
    g_owner = g_pDevice;
  }
  return g_declaration;
}

void ReleaseMeshRenderDeclaration() {
  if (g_declaration) g_declaration->Release();
  g_declaration = nullptr;
  g_owner = nullptr;
}
