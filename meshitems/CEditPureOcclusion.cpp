// Ambient occlusion baked into the alpha byte of the per-vertex colours:
// rays from each face into its outer hemisphere against every visible item.
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/VecMath.h"
#include "mesh/DropFilter.h"
#include "mesh/PureMesh.h"
#include "meshitems/CEditPure.h"
#include "meshitems/DropTargets.h"
#include "platform/win32/CRand.h"

namespace {

// The targets hit rays in scene space; the baked mesh lies in its item's own
// space, so its rays are carried out by the item's transform when it has one.
struct SceneRays {
  bool moved = false;
  float toScene[16];
  float toItem[16];

  // The direction is carried over as the difference of two transformed points, which cancels the
  // translation and keeps rotation and scale. It is not normalised again, so a scaled item casts
  // directions of scaled length.
  void Cast(DropTargets& targets, int face, const CVec3& from, const CVec3& dir, float weight) {
    CVec3 o = from, d = dir;
    if (moved) {
      o = TransformPoint(from, toScene);
      d = TransformPoint(from + dir, toScene) - o;
    }
    const float ray[6] = {o.x, o.y, o.z, d.x, d.y, d.z};
    targets.AddOcclusionSample(face, ray, weight);
  }
};

}  // namespace

CVec3 RandomDirection() {
  // The draws stand in separate statements to fix their order, so a given generator state yields
  // the same direction each time.
  const float u = static_cast<float>(WinRand());
  const float v = static_cast<float>(WinRand());
  const int k = WinRand();
  const float t = 2.0f * static_cast<float>(M_PI) * u / 32767.0f;
  const float s = v / 32767.0f;
  const float r = std::sqrt(s);
  // The squares sum to s + (1 - s) = 1, so the length is 1. With s = 0.25, r is 0.5 and z is 0.866
  // up or down, by the low bit of k.
  return CVec3(std::cos(t) * r, std::sin(t) * r, (k & 1 ? 1.0f : -1.0f) * std::sqrt(1.0f - s));
}

void CEditPure::BakeOcclusion() {
  PureMesh* mesh = GetPureMesh();
  DropTargets targets(true);
  SceneRays rays;
  rays.moved = ItemSpaceMatrices(this, rays.toScene, rays.toItem);
  const int32_t faces = mesh->FaceCount(), vertices = mesh->VertexCount();
  // (open, total) per face, then per vertex.
  std::vector<std::pair<float, float>>& faceWeights = targets.m_Occlusion;
  std::vector<std::pair<float, float>>& vertexWeights = targets.m_Occlusion2;
  faceWeights.assign(static_cast<size_t>(faces), {0.0f, 0.0f});
  vertexWeights.assign(static_cast<size_t>(vertices), {0.0f, 0.0f});
  for (int32_t f = 0; f < faces; ++f) {
    int32_t c[4];
    // kind serves as the triangle count: 2 means a quad, split along the diagonal from c[0] to
    // c[2], and c[3] is then used.
    const int kind = mesh->FaceVertices(f, c[0], c[1], c[2], c[3]);
    const int32_t tris[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
    for (int t = 0; t < kind; ++t) {
      const QPoint& a = *mesh->Vertex(tris[t][0]);
      const QPoint& b = *mesh->Vertex(tris[t][1]);
      const QPoint& cc = *mesh->Vertex(tris[t][2]);
      const CVec3 centre = (a.pos + b.pos + cc.pos) / 3.0f;
      const CVec3 d = (a.normal + b.normal + cc.normal) / 3.0f + RandomDirection() * 0.5f;
      // Starting slightly off the surface keeps the ray from hitting the face it leaves.
      rays.Cast(targets, f, centre + d * 0.01f, d, 1.0f);
      for (int r = 0; r < 3; ++r) {
        float u1 = WinRand() / 32767.0f;
        float u2 = WinRand() / 32767.0f;
        // Folds pairs from the far half of the parallelogram back into the triangle: 0.8 and 0.6
        // become 0.2 and 0.4.
        if (u1 + u2 > 1.0f) u1 = 1.0f - u1, u2 = 1.0f - u2;
        const CVec3 s = a.pos + (b.pos - a.pos) * u1 + (cc.pos - a.pos) * u2;
        const CVec3 n = a.normal + (b.normal - a.normal) * u1 + (cc.normal - a.normal) * u2;
        CVec3 dir = RandomDirection();
        float cosine = Dot(dir, n);
        // A direction pointing into the surface is turned round. Rays at a grazing angle are then
        // dropped, and the rest count by their cosine.
        if (cosine < 0) dir = -dir, cosine = -cosine;
        if (cosine > 0.2f) rays.Cast(targets, f, s + n * 0.01f, dir, cosine);
      }
    }
    const int corners = kind == 2 ? 4 : 3;
    for (int j = 0; j < corners; ++j) {
      // Sums are added, not ratios, so a face with more ray weight counts for more at its corners.
      vertexWeights[c[j]].first += faceWeights[f].first;
      vertexWeights[c[j]].second += faceWeights[f].second;
    }
  }
  if (mesh->m_Colours.count != vertices) {
    const DWORD white = 0xFFFFFFFFu;
    mesh->m_Colours.Reserve(vertices, mesh->AsDynaMesh() != nullptr, true, &white);
    mesh->m_Colours.count = vertices;
  }
  for (int32_t i = 0; i < vertices; ++i) {
    const auto& [open, total] = vertexWeights[i];
    // Open 3 of total 4 gives 191.25, stored as 191. A vertex with no ray weight gets 0, which
    // also avoids dividing by zero.
    float a = total > 0 ? open / total * 255.0f : 0.0f;
    const DWORD alpha = a >= 255.0f ? 255u : (a > 0 ? static_cast<DWORD>(a) : 0u);
    mesh->m_Colours[i] = (mesh->m_Colours[i] & 0x00FFFFFFu) | (alpha << 24);
  }
  // Evens out the noise of the few random rays per face.
  SmoothAmbient(mesh, 2);
  // Comes last because both weight arrays are references into targets.
  targets.Clear();
}
