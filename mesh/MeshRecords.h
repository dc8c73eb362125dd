#pragma once
#include "foundation/Vec.h"
#include "mesh/DataStore.h"
#include "platform/win32/win32.h"
#include <cstdint>

class MeshOctreeNode;

// Common leading part of every vertex record of either mesh kind.
struct QPoint
{
    CVec3 pos;
    CVec3 normal;
    float mask;
    CVec3 normalAcc;
    BYTE flags;
};

// Leading fields of every face record; generic code touches only these.
struct QFaceHead
{
    BYTE flags;
    float queryDist;
    MeshOctreeNode* leaf;
};

// Face of the polygon mesh: a triangle when corners 2 and 3 share a vertex.
struct QFace : QFaceHead
{
    int32_t v[4];
    int32_t uv[4];

    bool IsTriangle() const { return v[2] == v[3]; }
    int CornerCount() const { return IsTriangle() ? 3 : 4; }
    void SetTriangle(int32_t a, int32_t b, int32_t c, int32_t ua, int32_t ub, int32_t uc)
    {
        flags = 1;
        leaf = nullptr;
        v[0] = a, v[1] = b, v[2] = c, v[3] = c;
        uv[0] = ua, uv[1] = ub, uv[2] = uc, uv[3] = uc;
    }
    void SetQuad(int32_t a, int32_t b, int32_t c, int32_t d, int32_t ua, int32_t ub, int32_t uc, int32_t ud)
    {
        flags = 1;
        leaf = nullptr;
        v[0] = a, v[1] = b, v[2] = c, v[3] = d;
        uv[0] = ua, uv[1] = ub, uv[2] = uc, uv[3] = ud;
    }
};

struct QUVPoint
{
    float u;
    float v;
    int32_t vertex;
    BYTE flags = 0; // new storage starts unmarked
};

// Handed to export and conversion code; its layout is the exchange format.
struct MeshRenderVertex
{
    CVec3 pos;
    CVec3 normal;
    float u;
    float v;
    DWORD colour;
    float mask;
};

struct DerivedVertex
{
    float u;
    float v;
    CVec3 pos;
    CVec3 normal;
};

struct TangentFrame
{
    CVec3 tangent;
    CVec3 bitangent;
};

static_assert(sizeof(CVec3) == 12, "CVec3 is three floats");
static_assert(sizeof(QPoint) == 44, "QPoint is drawn and copied as 44 bytes");
static_assert(sizeof(QUVPoint) == 16, "QUVPoint is 16 bytes");
static_assert(sizeof(MeshRenderVertex) == 40, "MeshRenderVertex is 40 bytes");
static_assert(sizeof(DerivedVertex) == 32, "skinning walks derived positions at a 32-byte stride");
static_assert(sizeof(TangentFrame) == 24, "TangentFrame is 24 bytes");

typedef DataStore<QUVPoint> UVPointStore;
typedef DataStore<DWORD> ColourStore;
typedef DataStore<DerivedVertex> DerivedVertexStore;
typedef DataStore<TangentFrame> TangentStore;
