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

    // The paint box's paint colour (colour of type 4) as packed ARGB.
    DWORD (*paintColour)() = nullptr;
    // The meshes of the selected items other than the first selected one, in
    // scene order; the visit answers false to stop the walk.
    void (*visitOtherSelectedMeshes)(void* ctx, bool (*visit)(void* ctx, PureMesh* mesh)) = nullptr;
    // The custom brush: the matrix (16 floats, row vectors) that maps world
    // positions into its texture's unit square, and its detail-measure map
    // (first channel, row-major); false when the brush has no map.
    bool (*customBrushDetail)(float* textureTransform, const float** samples, int32_t* width, int32_t* height) = nullptr;

    // --- paint box ---
    // The paint box's brush record of the current brush kind: value 0, 1, 2, pinch.
    bool (*brushRecord)(float* values) = nullptr;
    // The custom brush image as one float channel and its texture matrix.
    bool (*customBrushImage)(float* textureTransform, const float** samples, int32_t* width, int32_t* height) = nullptr;
};

MeshItemHooks& GetMeshItemHooks();
