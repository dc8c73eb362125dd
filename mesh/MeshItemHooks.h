#pragma once
#include "platform/win32/win32.h"
#include <cstdint>

class CEditItem;
class CSkinBinding;
class PureMesh;

// Numbers of the "Misc" option flags that the mesh kernels read.
enum MeshMiscOption
{
    MISC_MIRROR_SCULPT_BRUSHES = 18,
    MISC_USE_SHADERS = 29,
};

// A read-only view of the top level of a texture: 4-byte texels, rows at
// multiples of the pitch.
struct TexelView
{
    const BYTE* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

// What the mesh kernels ask of the item that owns a mesh, of the "Misc" option
// flags and of the skin binding. The item, option and skinning layers fill these
// in when they start; until then the kernels see an item without maps, skin or
// shaders, and every option off.
struct MeshItemHooks
{
    const BYTE* miscOptions = nullptr; // the 44 published option bytes

    bool (*hasDisplacementMap)(const CEditItem* item) = nullptr;
    bool (*hasBumpMap)(const CEditItem* item) = nullptr;
    bool (*isSkinned)(const CEditItem* item) = nullptr;
    float (*floatParam)(const CEditItem* item, int index) = nullptr;
    DWORD (*displacementPasses)(const CEditItem* item) = nullptr;
    // The item's texture mapping of a UV point's (u, v).
    void (*mapTexCoord)(const CEditItem* item, float u, float v, float* outU, float* outV) = nullptr;
    // Read-only lock of the displacement texture's top level; false when
    // there is no texture or the lock fails.
    bool (*lockDisplacementMap)(const CEditItem* item, TexelView* out) = nullptr;
    void (*unlockDisplacementMap)(const CEditItem* item) = nullptr;

    CSkinBinding* (*createSkin)() = nullptr;
    void (*deleteSkin)(CSkinBinding* skin) = nullptr;
    void (*skinRefreshBones)(CSkinBinding* skin, CEditItem* item, float* firstPos, int32_t count, int32_t stride) = nullptr;
    void (*skinDeform)(CSkinBinding* skin, CEditItem* item, float* firstPos, int32_t count, int32_t stride) = nullptr;
    // Visits each (bone colour as packed ARGB, weight) pair bound to a vertex.
    void (*skinVertexBones)(CSkinBinding* skin, int32_t vertex, void* ctx, void (*visit)(void* ctx, DWORD boneArgb, float weight)) = nullptr;

    // Debug line drawing into the overlay batch.
    void (*addLineColours)(const float* from, const float* to, DWORD colourFrom, DWORD colourTo) = nullptr;
};

MeshItemHooks& GetMeshItemHooks();

// True when the "Misc" option flag of that number is on.
bool MeshOptionOn(int number);
