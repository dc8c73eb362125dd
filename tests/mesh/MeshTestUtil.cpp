/*
 * Fills a mesh with small known shapes for the tests and compares vectors. The builders clear the
 * mesh, add points, add faces that name those points by index, and close with FinishEdit.
 * AddTriangle leaves that closing call to its caller.
 */
#include "MeshTestUtil.h"
#include <gtest/gtest.h>
#include <random>

void MakeGrid(QuadMesh& mesh, int nx, int ny, float step)
{
    mesh.Clear();
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            mesh.AddPoint(CVec3(i * step, j * step, 0));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // Points lie row by row, nx + 1 to a row. In a 2 × 1 grid the second quad has a = 1
            // and corners 1, 2, 5, 4.
            int32_t a = j * (nx + 1) + i;
            mesh.AddQuad(a, a + 1, a + nx + 2, a + nx + 1);
        }
    mesh.FinishEdit();
}

void MakeCube(QuadMesh& mesh)
{
    mesh.Clear();
    // Bits 0, 1 and 2 of k give x, y and z, so point 5 is (1, 0, 1).
    for (int k = 0; k < 8; ++k)
        mesh.AddPoint(CVec3(float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1)));
    // Outward normals by the right-hand rule of (b - a) × (c - a).
    mesh.AddQuad(0, 2, 3, 1); // z = 0, normal -z
    mesh.AddQuad(4, 5, 7, 6); // z = 1, +z
    mesh.AddQuad(0, 1, 5, 4); // y = 0, -y
    mesh.AddQuad(2, 6, 7, 3); // y = 1, +y
    mesh.AddQuad(0, 4, 6, 2); // x = 0, -x
    mesh.AddQuad(1, 3, 7, 5); // x = 1, +x
    mesh.FinishEdit();
}

int32_t AddTriangle(QuadMesh& mesh, int32_t a, int32_t b, int32_t c)
{
    QFace f{};
    // The point indices double as uv indices.
    f.SetTriangle(a, b, c, a, b, c);
    return mesh.m_Faces.Add(f);
}

void MakeRandomTriangles(QuadMesh& mesh, int n, uint32_t seed, float size)
{
    mesh.Clear();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f), off(-size, size);
    mesh.m_Points.Reserve(3 * n);
    mesh.m_Faces.Reserve(n);
    for (int i = 0; i < n; ++i) {
        // Corners stray up to size from c on each axis, so they can pass ±10 slightly.
        CVec3 c(pos(rng), pos(rng), pos(rng));
        int32_t a = mesh.AddPoint(c + CVec3(off(rng), off(rng), off(rng)));
        int32_t b = mesh.AddPoint(c + CVec3(off(rng), off(rng), off(rng)));
        int32_t d = mesh.AddPoint(c + CVec3(off(rng), off(rng), off(rng)));
        AddTriangle(mesh, a, b, d);
    }
    mesh.FinishEdit();
}

void ExpectNear(const CVec3& got, const CVec3& want, float tol)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}
