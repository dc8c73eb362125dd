#pragma once
#include "mesh/MeshRecords.h"
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class CEditItem;
class PureMesh;
class CSkinBinding;
class DynaMesh;
class QuadMesh;
class MeshOctreeNode;
class SpatialVisitorBase;

// A read-only view of the top level of a texture: 4-byte texels, rows at
// multiples of the pitch.
struct TexelView
{
    const BYTE* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
};

typedef std::set<std::pair<int32_t, int32_t>> MeshEdgeSet;
typedef std::set<int32_t> MeshVertexSet;

// Callbacks of the robust fit: a model from m points, and the error of a model
// over a list of candidate vertices.
typedef bool (*FitModelFromPoints)(float* model, const CVec3* points, int32_t count);
typedef float (*FitModelError)(PureMesh* mesh, const float* model, const int32_t* candidates, int32_t count);
// Source of the fit's random samples: values in 0..32767 like the C runtime's rand.
typedef std::function<int()> FitRandomSource;

// The abstract mesh: what both mesh kinds share, and the interface through
// which generic algorithms see vertices and faces as the common records.
class PureMesh
{
public:
    PureMesh();
    PureMesh(const PureMesh&) = delete;
    virtual ~PureMesh();
    PureMesh& operator=(const PureMesh& src);

    virtual void Clear();
    virtual int32_t VertexCount() const = 0;
    virtual QPoint* Vertex(int32_t i) = 0;
    virtual int32_t FaceCount() const = 0;
    virtual QFaceHead* Face(int32_t i) = 0;
    // 1 for a triangle (d = c), 2 for a quad.
    virtual int FaceVertices(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d) = 0;
    virtual int FaceUVPoints(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d) = 0;
    virtual void FillVertices(CEditItem* item, MeshRenderVertex* out, DWORD tint) = 0;
    virtual void DrawEdgesDebug() {}
    virtual void DeleteMasked() = 0;
    virtual void MaskSmooth() {}
    virtual void MaskConnected() {}
    virtual void MaskBoundary() {}
    virtual void MaskCurvature() {}
    virtual void MaskInterior() {}
    virtual void MaskFromChildren() {}
    // Mask falling from 1 at the vertex to 0 at the farthest one reached
    // along the edges; weighted, the old mask makes unmasked parts costly.
    virtual void MaskGeodesic(int32_t vertex, bool weighted);
    virtual void MarkFacesByVisitor(SpatialVisitorBase* visitor);
    virtual SpatialVisitorBase* SphereQuery(const CVec3& centre, float radius);
    virtual SpatialVisitorBase* PillQuery(const CVec3& p0, const CVec3& p1, float radius);
    virtual DynaMesh* AsDynaMesh() { return nullptr; }
    // The vertices (faces) whose flags may be set, ascending; null when every
    // one must be looked at.
    virtual const std::vector<int32_t>* FlaggedVertexList() { return nullptr; }
    virtual const std::vector<int32_t>* FlaggedFaceList() { return nullptr; }
    // Flags or the shape changed outside the flag lists' knowledge.
    virtual void FlagsChangedEverywhere() {}
    // Calls f(i) for every vertex (face) whose flags may be set, ascending.
    template <class F>
    void ForFlaggedVertices(F&& f)
    {
        if (const std::vector<int32_t>* list = FlaggedVertexList()) {
            for (int32_t i : *list)
                f(i);
        } else {
            for (int32_t i = 0, n = VertexCount(); i < n; ++i)
                f(i);
        }
    }
    template <class F>
    void ForFlaggedFaces(F&& f)
    {
        if (const std::vector<int32_t>* list = FlaggedFaceList()) {
            for (int32_t i : *list)
                f(i);
        } else {
            for (int32_t i = 0, n = FaceCount(); i < n; ++i)
                f(i);
        }
    }
    virtual QuadMesh* AsQuadMesh() { return nullptr; }

    // Shared operations.
    void MarkAllDirty();
    void ComputeNormals(CEditItem* item, bool all);
    void GetBounds(float* box);
    float SurfaceArea();
    void MaskToColours();
    void SetColourBits(DWORD mask, DWORD values);
    void UpdateTriangleCount();
    CVec3 Centroid();
    void SkinWeightsToColours();
    // The binding of the vertices to the bones; none unless skinned.
    CSkinBinding* Skin() const { return m_Skin; }
    void Unused(int32_t) {}

    // Spatial index.
    MeshOctreeNode* SpatialIndex() const { return m_SpatialIndex; }
    void DeleteSpatialIndex();
    void RebuildSpatialIndex();
    bool InsertFace(int32_t f, bool reinsert);
    void UpdateSpatialIndex();
    int32_t WalkSpatialIndex();

    // Ray picks; the index is built when missing.
    bool IntersectRay(const CVec3& origin, const CVec3& direction, CVec3* hit, float* distance);
    bool IntersectRay2D(const CVec3& origin, const CVec3& direction, CVec3* hit, float* distance, float* uv, float* texelStretch);
    void InterpolateUV(int32_t a, int32_t b, int32_t c, float u, float v, float* out);
    float TexelStretch(int32_t a, int32_t b, int32_t c, const CVec3& p0, const CVec3& p1, const CVec3& p2);

    // Masks.
    void EnableMask();
    void MaskBell();
    void MaskDome();
    void MaskInvert();
    void MaskSolarise();
    void MaskSpike();
    void MaskSaturate();
    void MaskThreshold(float t);
    void MaskExpand();
    // Mask from how much each normal faces the direction.
    void MaskFacing(const float* direction);
    // The mask fields hold geodesic distances (1e14 unreached): each becomes
    // 1 - d / D, 0 at D and beyond.
    void MaskFromDistances(float D);
    // The vertex nearest the point, -1 when there is none.
    int32_t NearestVertex(const CVec3& p);

    // Fits.
    bool RobustFit(float* out, FitModelFromPoints fit, FitModelError error, int k, int m);
    void FitPlane();
    void FitPlaneOrtho();
    void FitSphere();
    void FitQuadric();
    void FitSurface(CEditItem* surface);
    CVec3 FitVector();
    // The sample source of the fits; the C runtime's generator when unset.
    void SetFitRandom(FitRandomSource source) { m_FitRandom = std::move(source); }

    // Boundary.
    bool IsFaceMasked(int32_t f);
    void ExpandBounds(float x);

    // Derived vertices and tangents.
    bool HasDisplacementMap(const CEditItem* item) const;
    bool IsSkinned(const CEditItem* item) const;
    bool NeedsDerivedVertices(const CEditItem* item) const;
    bool NeedsTangents(const CEditItem* item) const;
    void UpdateDisplacedVertices(CEditItem* item);
    void UpdateSkinnedVertices(CEditItem* item);
    void UpdateTangents(CEditItem* item);
    void MapVertexTexCoords(const CEditItem* item);
    void ApplyDisplacement(CEditItem* item);
    void DisplaceFromMap(float scale, float bias, const TexelView* texture);
    void ComputeDerivedNormals();
    void ApplySkin(CEditItem* item);
    // Tangent frames from texture coordinates given per UV point.
    void BuildTangents(const float* texCoords);
    void TransformMasked(const float* m, const float* n);

    // Stores, read and written by the mesh items.
    UVPointStore m_UVPoints;
    ColourStore m_Colours;
    DerivedVertexStore m_Derived;
    TangentStore m_Tangents;
    BYTE m_MaskActive = 0;
    BYTE m_Curvature = 0;

protected:
    MeshOctreeNode* m_SpatialIndex = nullptr;
    CSkinBinding* m_Skin = nullptr;
    FitRandomSource m_FitRandom;

    // The region query visitors of this mesh, each made on first use; a query
    // answers its visitor, which stays valid until the next query of that kind.
    enum QuerySlot
    {
        kSphereQuery,
        kPillQuery,
        kDynaSphereQuery,
        kDynaPillQuery,
        kQuerySlots
    };
    template <class T>
    T& QueryVisitor(QuerySlot slot)
    {
        if (!m_Queries[slot])
            m_Queries[slot].reset(new T);
        return static_cast<T&>(*m_Queries[slot]);
    }
    std::unique_ptr<SpatialVisitorBase> m_Queries[kQuerySlots];
    // Set while this mesh's index is rebuilt from scratch.
    bool m_RebuildingIndex = false;

private:
    void ReshapeMask(float (*f)(float), bool clamp);
    void ReserveColours();
    int NextFitRandom();
};

float TriangleArea(const CVec3& p0, const CVec3& p1, const CVec3& p2);

void CollectBoundaryEdges(PureMesh* mesh, MeshVertexSet* vertices, MeshEdgeSet* edges);
void CollectBoundaryEdgesByFaces(PureMesh* mesh, MeshVertexSet* vertices, MeshEdgeSet* edges);
float NearestBoundaryPoint(const CVec3& p, PureMesh* mesh, const MeshEdgeSet& edges, CVec3* nearest);

// Plain fitting models.
bool PlaneModelFromPoints(float* out, const CVec3* points, int32_t count);
float PlaneModelError(PureMesh* mesh, const float* plane, const int32_t* candidates, int32_t count);
bool SphereModelFromPoints(float* out, const CVec3* points, int32_t count);
float SphereModelError(PureMesh* mesh, const float* sphere, const int32_t* candidates, int32_t count);
CVec3 SurfaceOffsetPoint(CEditItem* surface, const CVec3& p);
