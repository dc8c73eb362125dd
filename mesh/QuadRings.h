// Rings of vertices around the border of a region of a polygon mesh, joined
// by quads into a wall: the machinery of extrusion and of the slab builders.
// Working sets are ordered so that new points and faces number the same on
// every run.
#pragma once
#include "mesh/QuadMesh.h"
#include <map>
#include <set>

struct RingRecord
{
    int32_t border = -1;   // ring step 0
    int32_t firstNew = -1; // the copy for step 1
    int32_t last = -1;     // step n - 1; -1 until set
    CVec3 normal{0, 0, 0};
    CVec3 edgeDir{0, 0, 0};
    CVec3 side{0, 0, 0};
    int32_t edgeCount = 0;
};
typedef std::map<int32_t, RingRecord> RingMap;
typedef std::set<int32_t> FaceSet;

// Step i of a profile moves a ring vertex by side × a and by -b along the
// direction.
struct ProfileStep
{
    float a;
    float b;
};

// The vertex of ring step i of n.
int32_t RingVertex(const RingRecord& r, int i, int n);

// Unit viewing direction of the main camera; zero without a camera.
CVec3 ViewDirection();
void ExtrudeProfile(QuadMesh& mesh, const CVec3& direction, float distance, const ProfileStep* profile, int n);

// Faces with every corner masked above 0.5, and those with some but not all.
void ClassifyMaskedFaces(QuadMesh& mesh, FaceSet* full, FaceSet* partial);
void CollectFaceEdges(QuadMesh& mesh, const FaceSet& faces, MeshEdgeSet* edges);
void CollectAllEdges(QuadMesh& mesh, MeshEdgeSet* edges);
// The edges of the set whose reverse is not in it, ascending.
bool IsBorderEdge(const MeshEdgeSet& edges, const std::pair<int32_t, int32_t>& e);
void BuildRings(QuadMesh& mesh, const MeshEdgeSet& edges, RingMap& rings, int n, bool makeLast,
                const CVec3* referenceNormal);
void AddRingVertex(int32_t p, const CVec3& edgeDir, QuadMesh& mesh, RingMap& rings, int n, bool makeLast);
void ReattachPartialFaces(QuadMesh& mesh, const FaceSet& faces, const RingMap& rings);
void BuildRingWalls(QuadMesh& mesh, const MeshEdgeSet& edges, const RingMap& rings, int n);
void ApplyProfile(QuadMesh& mesh, const RingMap& rings, const CVec3& direction, const ProfileStep* profile, int n);
void MoveMasked(QuadMesh& mesh, const CVec3& offset);

// Appends a point at pos; a non-empty colour store gives it the colour of
// vertex `like`, so the store keeps one colour per point.
int32_t AddPointLike(QuadMesh& mesh, const CVec3& pos, int32_t like);
