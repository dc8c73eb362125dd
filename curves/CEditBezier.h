// The curve item whose shape is a Bezier path that the Bezier tools edit node
// by node. Everyone else sees its points: always the sampled path.
#pragma once
#include <string>

#include "curves/CBezierPath.h"
#include "curves/CEditPath.h"

class CEditBezier : public CEditPath {
 public:
  static constexpr DWORD kChunkId = 0xED170015;

  CEditBezier() = default;
  ~CEditBezier() override;

  // An empty body; the points chunk, then the path chunk. The points are
  // rebuilt from the path after reading.
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile*) override {}
  void Load(CFile*) override {}
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override { RebuildPolyLine(); }

  CEditPath* Clone() const override;
  // Only the sampled polyline goes to the other curve.
  void CopyTo(CEditPath* other) const override;
  CEditBezier* AsBezier() override { return this; }
  void Transform(const D3DXMATRIX& m, const D3DXMATRIX* m2) override;
  // The polyline, then the handles with the selected node highlighted.
  void DrawOverlay(DWORD colour) override;

  // "EditBezier" moves the selected control point; the rest goes to the hooks.
  int OnMessage(const std::string& command, const std::string& argument) override;

  void RebuildPolyLine() { path.ToPolyLine(points); }
  // The node that holds the selected control point, or -1.
  int SelectedNode() const;
  void SetNodeKind(BYTE kind);

  // What the Bezier tools do at the start of a drag.
  void PickControlPoint(const SRay& ray);
  void AddSegment(const SRay& ray);
  void DeleteNode(const SRay& ray);
  void SplitSegment(const SRay& ray);
  // The node tool: the node nearest the ray takes the next kind (corner,
  // smooth, symmetric, auto-smooth, and round again).
  void StepNodeKind(const SRay& ray);

  // The curve of "Curve" "TestBezier": two smooth cubic segments.
  static CEditBezier* CreateTestCurve();

  CBezierPath path;
  int32_t selSegment = -1;
  int32_t selPoint = -1;
};
