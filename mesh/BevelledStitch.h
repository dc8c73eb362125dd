// Closes the holes of a polygon mesh in pairs: each boundary loop is bridged
// to the nearest unpaired loop by a tube whose rims get a small rounded bevel.
#pragma once
#include "mesh/QuadMesh.h"
#include <map>
#include <utility>
#include <vector>

struct BoundaryLoop
{
    CVec3 centre{0, 0, 0};
    BoundaryLoop* partner = nullptr;
    std::vector<int32_t> vertices; // in walking order
};

// Working state of one bridge between two loops.
class LoopStitcher
{
public:
    LoopStitcher(QuadMesh& mesh, const BoundaryLoop& a, const BoundaryLoop& b);
    void Bridge();
    // The five-vertex chain from loop vertex f to loop vertex s.
    const std::vector<int32_t>& BevelChain(int32_t f, int32_t s);
    // False at the end; otherwise one loop-A edge and one loop-B edge, one
    // of them degenerate.
    bool NextStitchStep(int32_t step[4]);

private:
    void EmitStitchFaces(int32_t a, int32_t a1, int32_t b, int32_t b1);
    int32_t At(const BoundaryLoop& loop, int32_t size, int32_t i) const;
    void SetBevelDirections(const BoundaryLoop& loop);

    int32_t m_Pending[4] = {-1, -1, -1, -1};
    QuadMesh& m_Mesh;
    const BoundaryLoop& m_A;
    const BoundaryLoop& m_B;
    int32_t m_StartA = 0, m_StartB = 0;
    int32_t m_SizeA = 0, m_SizeB = 0;
    int32_t m_CursorA = 0, m_CursorB = 0;
    int32_t m_StepsA = 0, m_StepsB = 0;
    int32_t m_Run = 0;
    bool m_LastChoseA = false;
    std::map<int32_t, CVec3> m_BevelDirections;
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> m_Chains;
    std::map<int32_t, int32_t> m_RimNeighbours;
};

void BevelledStitch(QuadMesh& mesh);
void StitchAllHoles(QuadMesh& mesh);
// Appends every closed boundary loop of three or more vertices.
bool FindBoundaryLoops(QuadMesh& mesh, std::vector<BoundaryLoop>& loops);
void BridgeLoops(QuadMesh& mesh, const BoundaryLoop& a, const BoundaryLoop& b);
