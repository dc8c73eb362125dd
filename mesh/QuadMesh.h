/*
 * Declares the editable polygon mesh that supplies PureMesh's virtual access to points and faces
 * from two plain arrays. Code working through PureMesh reads it by index, while editing code such
 * as the ring builders reaches into the public arrays directly. Such code must itself keep face
 * indices, UV points and colours in step, finishing with Compact or FinishEdit as the edit
 * requires.
 */
#pragma once
#include "mesh/MeshArray.h"
#include "mesh/PureMesh.h"

// The polygon mesh: points and faces, each face a quad or a triangle.
class QuadMesh : public PureMesh
{
public:
    QuadMesh() = default;
    // The base is default-constructed here because operator= then copies the base part along with
    // the arrays.
    QuadMesh(const QuadMesh& other) : PureMesh() { *this = other; }
    ~QuadMesh() override = default;
    QuadMesh& operator=(const QuadMesh& src);

    void Clear() override;
    int32_t VertexCount() const override { return m_Points.GetSize(); }
    QPoint* Vertex(int32_t i) override { return &m_Points[i]; }
    int32_t FaceCount() const override { return m_Faces.GetSize(); }
    QFaceHead* Face(int32_t i) override { return &m_Faces[i]; }
    int FaceVertices(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d) override;
    int FaceUVPoints(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d) override;
    void FillVertices(CEditItem* item, MeshRenderVertex* out, DWORD tint) override;
    void DeleteMasked() override;
    QuadMesh* AsQuadMesh() override { return this; }

    int32_t AddPoint(const CVec3& pos);
    int32_t AddQuad(int32_t a, int32_t b, int32_t c, int32_t d);
    void Append(const QuadMesh& other);
    void ResetUVPoints();
    void FinishEdit();
    void ClearVertexColours();
    void ClearPointFlags();
    void Compact();
    void RemoveUnreferenced();
    void PruneFaces();
    void FlipFaces();
    void MarkBoundaryEdges();
    void Triangulate();
    // Pushes the masked region along the view direction with a bevelled wall.
    void Extrude(float distance, float bevel, bool invert);

    MeshArray<QPoint> m_Points;
    MeshArray<QFace> m_Faces;
    int32_t m_TriangleCount = 0;
};
