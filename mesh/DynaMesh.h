#pragma once
#include "mesh/PureMesh.h"
#include <algorithm>
#include <vector>

// Vertex of the adaptive mesh: the common vertex fields, then its own.
struct DynaVertex : QPoint
{
    float weight;   // scratch scalar of the running operation
    int32_t he;     // one outgoing half-edge; negative when deleted
};

// Triangle: the common face head, then one half-edge and the corner UV points.
struct DynaTriangle : QFaceHead
{
    int32_t first; // negative when deleted
    int32_t uv[3];
};

struct DynaHalfEdge
{
    int32_t origin;
    int32_t tri;   // -1 on a boundary
    int32_t next;
    int32_t twin;  // negative when deleted
    int32_t split; // new half-edge of a split while a refinement pass runs
    int32_t scratch;
    int32_t heapSlot;
};

static_assert(sizeof(DynaHalfEdge) == 28, "half-edges are seven 32-bit fields");

class DynaMesh;
class SpatialVisitorBase;

// A hole: a closed loop of boundary half-edges.
struct BoundaryLoop
{
    CVec3 centre;
    CVec3 normal;
    BoundaryLoop* partner = nullptr;
    std::vector<int32_t> halfEdges;
};
typedef std::vector<BoundaryLoop*> BoundaryLoopList;

// Min-heap of edges keyed by a 64-bit cost, used in turn by refinement, the
// geodesic mask and reduction of the mesh that owns it, whose half-edges
// record each entry's slot. Each mesh has its own, so operations on two
// meshes never share working state and may run on different threads.
class EdgeHeap
{
public:
    struct Entry
    {
        int32_t he;
        double key;
    };

    explicit EdgeHeap(DynaMesh* owner) : m_Mesh(owner) {}
    EdgeHeap(const EdgeHeap&) = delete;
    EdgeHeap& operator=(const EdgeHeap&) = delete;

    // Empties the heap and makes room for one entry per edge of the owner.
    void Prepare();
    void Push(int32_t he, double key);
    int32_t Pop();
    void Remove(int32_t he);
    void Update(int32_t slot);
    void SiftUp(int32_t he, double key, int32_t slot);
    void SiftDown(int32_t slot);

    // The slot of an edge's entry, by its half-edge: dense beside the heap
    // instead of in the half-edge records, which sifting would write all
    // over memory. A slot stays behind when its entry leaves; -1 for a
    // half-edge never pushed since the last reset.
    int32_t SlotOf(int32_t he) const { return he >= 0 && size_t(he) < m_Slots.size() ? m_Slots[size_t(he)] : -1; }
    void SetSlot(int32_t he, int32_t slot)
    {
        if (he >= 0 && size_t(he) < m_Slots.size())
            m_Slots[size_t(he)] = slot;
    }
    // Every half-edge of the owner back to never pushed.
    void ResetSlots();
    // After the owner renumbered its half-edges and the entries with them.
    void RecordAllSlots();

    int32_t Count() const { return m_Count; }
    void SetCount(int32_t n) { m_Count = n; }
    bool Empty() const { return m_Count == 0; }
    const Entry& At(int32_t slot) const { return m_Entries[size_t(slot)]; }
    Entry& At(int32_t slot) { return m_Entries[size_t(slot)]; }
    const Entry& Top() const { return m_Entries[1]; }

private:
    void Record(int32_t slot);

    std::vector<Entry> m_Entries{Entry{-1, -1.7976931348623157e308}};
    std::vector<int32_t> m_Slots;
    int32_t m_Count = 0;
    DynaMesh* m_Mesh = nullptr;
};

int EdgeHeapEntryCompare(const EdgeHeap::Entry& a, const EdgeHeap::Entry& b);

// Edge criterion of the refinement engine: negative asks for a split.
typedef float (*DynaEdgeCriterion)(DynaMesh* mesh, int32_t he);
// Declares a criterion that reads the derived-vertex store: refinement with it
// relaxes, flips and rebuilds the item after each pass.
void DynaMarkDerivedCriterion(DynaEdgeCriterion criterion);
// Scalar field of a slice: negative inside.
typedef float (*DynaSliceField)(const CVec3& p);
// Field with a context, for callers that carry state.
struct DynaField
{
    float (*fn)(void* ctx, const CVec3& p) = nullptr;
    void* ctx = nullptr;
    float operator()(const CVec3& p) const { return fn(ctx, p); }
};

// Divide settings written by the brush code.
typedef float (*DivideFalloff)(float x);
typedef float (*DivideEdgeLength)(const CVec3& a, const CVec3& b);
float DivideFalloffLinear(float x);
float DivideFalloffBand(float x);
float DivideFalloffFlat(float x);
float DivideLengthFromBrushImage(const CVec3& a, const CVec3& b);
struct DivideSettings
{
    DivideFalloff falloff = DivideFalloffLinear;
    DivideEdgeLength edgeLength = nullptr;
};
DivideSettings& GetDivideSettings();

float SliceLineSearch(const CVec3& a, const CVec3& b, const DynaField& f);
void ProjectToZeroSet(CVec3& out, const CVec3& p, const DynaField& f);

// Quadric of reduction: one 4 x 4 matrix of doubles per vertex.
struct DynaQuadric
{
    double m[16];
};
void PlaneFromPoints(const double* a, const double* b, const double* c, double* plane);
void AddQuadric(DynaQuadric& target, const DynaQuadric& source);

// The adaptive half-edge triangle mesh.
class DynaMesh : public PureMesh
{
public:
    DynaMesh() = default;
    DynaMesh(const DynaMesh& src) : PureMesh() { Assign(src); }
    DynaMesh& operator=(const DynaMesh& src)
    {
        Assign(src);
        return *this;
    }
    ~DynaMesh() override;

    // PureMesh.
    int32_t VertexCount() const override { return m_VertCount; }
    QPoint* Vertex(int32_t i) override { return &m_Verts[i]; }
    int32_t FaceCount() const override { return m_TriCount; }
    QFaceHead* Face(int32_t i) override { return &m_Tris[i]; }
    int FaceVertices(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d) override;
    int FaceUVPoints(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d) override;
    void FillVertices(CEditItem* item, MeshRenderVertex* out, DWORD tint) override;
    void DrawEdgesDebug() override;
    void DeleteMasked() override;
    void MaskSmooth() override;
    void MaskConnected() override {}
    void MaskBoundary() override;
    void MaskCurvature() override;
    void MaskInterior() override;
    void MaskFromChildren() override;
    void MaskGeodesic(int32_t start, bool weighted) override;
    void MarkFacesByVisitor(SpatialVisitorBase* visitor) override;
    SpatialVisitorBase* SphereQuery(const CVec3& centre, float radius) override;
    SpatialVisitorBase* PillQuery(const CVec3& p0, const CVec3& p1, float radius) override;
    DynaMesh* AsDynaMesh() override { return this; }
    const std::vector<int32_t>* FlaggedVertexList() override;
    const std::vector<int32_t>* FlaggedFaceList() override;
    void FlagsChangedEverywhere() override { m_ListsExact = false; }

    // Dab work lists. While they are exact, every vertex and triangle whose
    // flags are not zero is listed, so the loops a dab makes walk the lists
    // (in ascending order, so sums and ties come out as a whole-mesh loop's)
    // instead of the whole mesh. The marking visitor makes them exact on a
    // clean manifold; anything that sets flags or changes the mesh otherwise
    // drops them until the next marking.
    bool FlagListsExact() const { return m_ListsExact; }
    // Notes elements a visitor flagged; ignored unless the lists are exact.
    void NoteFlaggedTriangle(int32_t t, int32_t a, int32_t b, int32_t c)
    {
        if (!m_ListsExact)
            return;
        ListTri(t);
        ListVert(a);
        ListVert(b);
        ListVert(c);
    }
    // Off, every loop looks at the whole mesh (the sameness tests compare both).
    static bool& IncrementalPaths();

    // What changed since a consumer last looked (the render buffers, the
    // bounds): the vertices and triangles listed since, ascending. False
    // when that is unknown and the consumer must look at everything.
    enum ChangeConsumer
    {
        kFillChanges,
        kBoundsChanges,
        kChangeConsumers
    };
    bool ChangesSince(ChangeConsumer who, std::vector<int32_t>& verts, std::vector<int32_t>& tris);
    // The consumer has looked at everything now.
    void MarkSeen(ChangeConsumer who);
    // The UV points of vertex v, through links kept while the lists are exact.
    template <class F>
    void ForVertexUVPoints(int32_t v, F&& f)
    {
        for (int32_t k = v < int32_t(m_UVHead.size()) ? m_UVHead[size_t(v)] : -1; k >= 0; k = m_UVNext[size_t(k)])
            f(k);
    }
    bool PrepareUVLinks();
    // Bounds of the vertices, grown into box; with the lists exact, from the
    // last bounds and what moved since.
    void TrackedBounds(float* box);

    // Working stores of this mesh's operations: the edge heap and the
    // quadrics of reduction (kept in step with the vertices by Compact).
    EdgeHeap& Heap() { return m_Heap; }
    const EdgeHeap& Heap() const { return m_Heap; }
    std::vector<DynaQuadric>& Quadrics() { return m_Quadrics; }

    // Records.
    DynaVertex& V(int32_t i) { return m_Verts[i]; }
    const DynaVertex& V(int32_t i) const { return m_Verts[i]; }
    DynaTriangle& T(int32_t i) { return m_Tris[i]; }
    const DynaTriangle& T(int32_t i) const { return m_Tris[i]; }
    DynaHalfEdge& H(int32_t i) { return m_HE[i]; }
    const DynaHalfEdge& H(int32_t i) const { return m_HE[i]; }
    int32_t HalfEdgeCount() const { return m_HECount; }
    int32_t VertexCapacity() const { return m_VertCap; }
    int32_t TriangleCapacity() const { return m_TriCap; }
    int32_t HalfEdgeCapacity() const { return m_HECap; }
    // Counts are set by the builders (the item's mesh from triangle lists).
    void SetCounts(int32_t vertices, int32_t triangles, int32_t halfEdges);

    // Storage.
    void Reserve(int32_t vertices, int32_t triangles, int32_t halfEdges);
    void ReserveVertices(int32_t n);
    void ReserveTriangles(int32_t n);
    void ReserveHalfEdges(int32_t n);
    void FreeArrays();
    void Assign(const DynaMesh& src);
    void Compact();

    // Topology queries.
    int32_t TriangleUV(int32_t tri, int32_t vertex, int32_t uvCountAtStart) const;
    int32_t VertexUV(int32_t vertex) const;
    void EdgeUVMidpoint(int32_t he, float& u, float& v) const;
    int32_t PrevHalfEdge(int32_t he) const;
    bool FindHalfEdge(int32_t a, int32_t b) const;
    bool VertexRing(int32_t v, int32_t* count) const;
    void UpdateManifoldWeights();
    void TriangleNeighbours(int32_t t, int32_t* out) const;
    void MoveFlaggedVertices(const CVec3& centre);

    // Refinement and flips.
    void SplitEdge(int32_t a, int32_t b, int32_t c, int32_t& splits, int32_t& vertexCount, int32_t& halfEdgeCount);
    void FinishSplits(int32_t& vertexCount, int32_t& halfEdgeCount, int32_t uvCountAtStart, SpatialVisitorBase* query);
    int32_t RefineEdges(DynaEdgeCriterion criterion, float amount, CEditItem* item);
    int32_t SplitEdges(DynaEdgeCriterion criterion);
    int32_t SplitMaskEdges();
    int32_t Divide(SpatialVisitorBase* query, float longest);
    int32_t DivideSphere(const CVec3& centre, float radius, float longest);
    int32_t DividePill(const CVec3& p0, const CVec3& p1, float radius, float longest);
    void DivideRelaxAt(const CVec3& centre);
    void DelaunayFlip();
    static float AngleMeasure(const CVec3& p, const CVec3& q, const CVec3& r, const CVec3& s);

    // Slicing.
    int32_t Slice(const DynaField& field);
    int32_t Slice(DynaSliceField field);

    // Relaxation and fairing.
    void Relax(float factor);
    void RelaxUmbrella(float factor);
    void RelaxUVs(float factor);
    void NormaliseUVs();
    void Fair();
    float FairOffset(int32_t v);
    float CurvatureOffset(int32_t v, float target);
    float VertexCurvature(int32_t v, const CVec3& p) const;
    float RingCurvatureMean(int32_t v) const;
    float MeanRingEdgeLength(int32_t v) const;
    float MaxRingEdgeLength(int32_t v) const;
    float LoopLength(const std::vector<int32_t>& halfEdges) const;

    // Holes.
    bool FindBoundaryLoops(BoundaryLoopList& list);
    static void ClearLoopList(BoundaryLoopList& list);
    void CapHoles();
    void CapLoop(const BoundaryLoop& loop);
    void JoinHoles();
    void JoinLoops(const BoundaryLoop& a, const BoundaryLoop& b, bool mask);
    void JoinLoopPair(const BoundaryLoop& a, const BoundaryLoop& b) { JoinLoops(a, b, true); }
    void ClosestLoopVertices(const BoundaryLoop& a, const BoundaryLoop& b, int32_t& i, int32_t& j) const;
    void MirrorAndJoinLoops(BoundaryLoopList& loops, const CVec3& normal, float gap);
    void MirrorAndJoinLoop(BoundaryLoop& loop, const CVec3& normal, float gap);

    // Reduction.
    void Reduce(int percent);
    void ReduceStep();
    void PrepareReduction();
    void BuildQuadrics();
    bool CollapseEdge(int32_t h, bool testOnly);
    double QuadricCost(int32_t edge, CVec3* position) const;
    double LengthMaskCost(int32_t edge) const;
    double CollapseCost(int32_t edge) const;
    void MarkAroundFlagged();
    void DrawCollapseHeap();

    // Masks.
    void PropagateDistance(int32_t v, float distance, bool weighted);
    int32_t NextFrontVertex(int32_t he) const;
    int32_t FirstLiveHalfEdge(int32_t v) const;
    void CleanMaskSpecks();

    float TriangleQueryDistance(int32_t t, SpatialVisitorBase* visitor);

    bool ValidHE(int32_t h) const { return h >= 0 && h < m_HECount; }
    bool ValidVertex(int32_t v) const { return v >= 0 && v < m_VertCount; }
    bool ValidTri(int32_t t) const { return t >= 0 && t < m_TriCount; }

private:
    friend class EdgeHeap;
    // Adds an element to its list once: the marks say which are listed.
    void ListVert(int32_t v)
    {
        if (size_t(v) >= m_VertMark.size())
            m_VertMark.resize(std::max(size_t(v) + 1, size_t(m_VertCap)), 0);
        if (!m_VertMark[size_t(v)]) {
            m_VertMark[size_t(v)] = 1;
            m_FlagVerts.push_back(v);
            m_ListsSorted = false;
        }
    }
    void ListTri(int32_t t)
    {
        if (size_t(t) >= m_TriMark.size())
            m_TriMark.resize(std::max(size_t(t) + 1, size_t(m_TriCap)), 0);
        if (!m_TriMark[size_t(t)]) {
            m_TriMark[size_t(t)] = 1;
            m_FlagTris.push_back(t);
            m_ListsSorted = false;
        }
    }
    void ClearFlagLists();
    void SortFlagLists();
    void ArmFlagLists();
    bool CleanManifold() const;
    bool IsBorderVertex(int32_t v) const;
    void MarkFacesWholeMesh(SpatialVisitorBase* visitor);
    void WriteHalfEdge(int32_t h, int32_t origin, int32_t tri, int32_t next, int32_t twin);
    // Visits the outgoing half-edges of v (next of the twin) until the walk
    // returns to the start (1), the callback stops it (-1), or it is cut off
    // by the step cap or a damaged link (0).
    template <typename F>
    int WalkRing(int32_t v, int32_t cap, F&& visit) const;
    int32_t Valence(int32_t v) const;
    bool NextOutgoing(int32_t& h) const;
    void InsertNewTriangles(int32_t from, int32_t to);
    int32_t AppendVertex(const CVec3& pos, const CVec3& normal, float mask, int32_t he);

    // Triangles beside the edges split in the running pass; re-triangulation
    // visits only these, in index order.
    std::vector<int32_t> m_SplitTris;

    EdgeHeap m_Heap{this};
    std::vector<DynaQuadric> m_Quadrics;
    // Valences by vertex kept in step with every collapse while a reduction
    // runs, so that costs do not walk both fans each time; live only between
    // PrepareReduction and the next renumbering.
    std::vector<int32_t> m_Valences;
    bool m_ValencesLive = false;

    // Dab work lists (see FlagListsExact). m_WeightVerts holds the vertices
    // off the lists whose scratch weight may not be zero.
    std::vector<int32_t> m_FlagVerts;
    std::vector<int32_t> m_FlagTris;
    std::vector<int32_t> m_WeightVerts;
    std::vector<int32_t> m_FlipQueue;
    std::vector<uint8_t> m_VertMark;
    std::vector<uint8_t> m_TriMark;
    bool m_ListsExact = false;
    bool m_ListsSorted = true;
    bool m_HasBorder = true;
    // Each arming starts a new epoch; a consumer's log is good while it was
    // started in the current one.
    int64_t m_ArmEpoch = 0;
    struct ChangeLog
    {
        int64_t epoch = -1;
        std::vector<int32_t> verts;
        std::vector<int32_t> tris;
    } m_Logs[kChangeConsumers];
    void LogListsForConsumers();
    // UV points by vertex: first and next links, for the epoch m_UVLinkEpoch.
    std::vector<int32_t> m_UVHead;
    std::vector<int32_t> m_UVNext;
    int64_t m_UVLinkEpoch = -1;
    void LinkNewUVPoint(int32_t k, int32_t v);
    // Bounds of the last look and the vertices on them (min x, y, z, max x, y, z).
    float m_Bounds[6] = {0, 0, 0, 0, 0, 0};
    int32_t m_BoundsSupport[6] = {-1, -1, -1, -1, -1, -1};

    DynaVertex* m_Verts = nullptr;
    int32_t m_VertCap = 0;
    int32_t m_VertCount = 0;
    DynaTriangle* m_Tris = nullptr;
    int32_t m_TriCap = 0;
    int32_t m_TriCount = 0;
    DynaHalfEdge* m_HE = nullptr;
    int32_t m_HECap = 0;
    int32_t m_HECount = 0;
};

template <typename F>
int DynaMesh::WalkRing(int32_t v, int32_t cap, F&& visit) const
{
    if (!ValidVertex(v))
        return 0;
    int32_t start = m_Verts[v].he;
    if (!ValidHE(start))
        return 0;
    int32_t h = start;
    for (int32_t n = 0; n < cap; ++n) {
        // Visitors read the twin's origin: a broken twin ends the walk first.
        if (!ValidHE(m_HE[h].twin))
            return 0;
        if (!visit(h))
            return -1;
        if (!NextOutgoing(h))
            return 0;
        if (h == start)
            return 1;
    }
    return 0;
}

inline bool DynaMesh::NextOutgoing(int32_t& h) const
{
    int32_t t = m_HE[h].twin;
    if (!ValidHE(t))
        return false;
    int32_t n = m_HE[t].next;
    if (!ValidHE(n))
        return false;
    h = n;
    return true;
}
