#pragma once
#include "platform/win32/win32.h"
#include <cstdint>

class CEditItem;
class CSkinBinding;
class PureMesh;

// What the mesh kernels ask of the item that owns a mesh and of the skin
// binding. The item and skinning layers fill these in when they start; until
// then the kernels see an item without maps or skin.
struct MeshItemHooks
{
    bool (*isSkinned)(const CEditItem* item) = nullptr;

    CSkinBinding* (*createSkin)() = nullptr;
    void (*deleteSkin)(CSkinBinding* skin) = nullptr;
    void (*skinRefreshBones)(CSkinBinding* skin, CEditItem* item, float* firstPos, int32_t count, int32_t stride) = nullptr;
    void (*skinDeform)(CSkinBinding* skin, CEditItem* item, float* firstPos, int32_t count, int32_t stride) = nullptr;
    // Visits each (bone colour as packed ARGB, weight) pair bound to a vertex.
    void (*skinVertexBones)(CSkinBinding* skin, int32_t vertex, void* ctx, void (*visit)(void* ctx, DWORD boneArgb, float weight)) = nullptr;

    // The meshes of the selected items other than the first selected one, in
    // scene order; the visit answers false to stop the walk.
    void (*visitOtherSelectedMeshes)(void* ctx, bool (*visit)(void* ctx, PureMesh* mesh)) = nullptr;

};

MeshItemHooks& GetMeshItemHooks();
