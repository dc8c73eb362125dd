// A scene item whose geometry is defined by an ordered list of curves that it
// owns: the lathe, line, loft, blob, slab, sketch and bone items. One curve
// can be current; the curve commands of the bus edit it. The curves are saved
// as child chunks and the geometry is rebuilt from them after every change.
// Bus listener "MiscMultiLine".
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CEditItem.h"

class CEditPath;
class CEditCurve;
class CPolyLine;

// The local-mirror and texture-reverse switches of curve-built items.
constexpr DWORD kItemLocalMirror = 0x2;
constexpr DWORD kItemReverse = 0x20;

class CEditMultiLineBase : public CEditItem {
 public:
  using Hook = std::function<bool(CEditMultiLineBase*, const std::string&, const std::string&)>;

  // The most points "Optimise" places: the longest polyline the overlay
  // batch can draw (64000 vertices, two per segment).
  static constexpr uint32_t kMaxOptimisePoints = 32000;

  CEditMultiLineBase() = default;
  CEditMultiLineBase(const CEditMultiLineBase&) = delete;
  ~CEditMultiLineBase() override;

  // --- chunks: the item children, then one chunk per curve ---
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override { Rebuild(this, true); }

  // --- listener (commands in CEditMultiLineCommands.cpp) ---
  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "MiscMultiLine"; }
  static std::vector<Hook>& GetHooks();

  // --- curve list ---
  // Appends a clone of the curve; the caller keeps its curve.
  void AddCurve(const CEditPath* curve);
  void AddCurveClone(const CEditPath* curve) { AddCurve(curve); }
  // Adds a freshly drawn stroke (smoothed in place) and rebuilds.
  void AddDrawnCurve(CEditCurve* stroke);
  // The curve nearest the ray within 0.1, or -1; `distance` is written only
  // when one is found.
  int PickCurve(const SRay& ray, float* distance);
  CEditPath* GetPath(int index) const { return curves[static_cast<size_t>(index)]; }
  CEditPath* GetCurrentPath() const;
  // The plane between the first two curves: through the mean of their end
  // and middle points, normal to their mean chord and the line between their
  // middles. False when there are not two curves with points.
  bool MirrorPlaneOfFirstCurves(CVec3& normal, CVec3& point) const;

  // --- item operations ---
  void CopyFrom(const CEditItem& other) override;
  CEditMultiLineBase& operator=(const CEditMultiLineBase& other);
  void ReshapeCurrentCurve(int mode) override;
  CEditBase* GetCurrentCurve() override;
  void PickElement(const SRay& ray) override;
  bool DeleteCurrentCurve() override;
  bool IsCurveBased() override { return true; }
  bool HasSubSelection() override { return current != -1; }
  void Rebuild(CEditItem* requester, bool full) override { RecalcBounds(); }
  void RecalcBounds() override;
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override {}
  void RenderEdges() override {}
  void PickDistance(const SRay& ray, float& distance, float& t) override;
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  bool CommitEdits() override;
  bool IsDiscardable(CEditItem* item) override;
  CVec3 GetCentre() override;
  int GetCurveCount() override { return static_cast<int>(curves.size()); }
  CEditBase* GetCurve(int index) override;
  CSMessageListener* GetCurrentCurveListener() override;
  std::string GetEditTitle() override;
  void ShowContextMenu(int argument) override;

  // Item classes of the curve sets for the item factory (at start-up).
  static void RegisterItemClasses();

  std::vector<CEditPath*> curves;
  int32_t current = -1;

 protected:
  // The spine that later strokes are fitted to: the lathe surface's; none
  // where strokes are taken as drawn.
  virtual const CPolyLine* GetStrokeSpine() { return nullptr; }
  // The curve overlays of the base, without anything a subclass adds.
  void DrawCurveOverlays();
  // Marks the curves changed and rebuilds from them.
  void RebuildChanged();
  void DeleteCurves();

 private:
  void SmoothCurrent(int passes);
  void OptimiseCurrent(uint32_t count);
  void DropCurrent();
  void AlignCurrentToAxis();
  void CloneCurrent(bool mirrored);
  void PasteCurve(bool replace);
  void ImportSvg();
};
