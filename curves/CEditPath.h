// Base of the curve items: a polyline with a little drawing state that a
// curve-set item owns, one per curve. A persistent bus listener, not a scene
// item: it is never in the scene's item list. Every curve kind answers the
// listener name "MiscEditCurve".
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/CEditBase.h"
#include "curves/CPolyLine.h"

class CEditCurve;
class CEditBezier;
struct SRay;

// Flag word bit of a hidden curve.
constexpr DWORD kCurveHidden = 0x40;

class CEditPath : public CEditBase {
 public:
  // A tool's hook: true when it took the command.
  using Hook = std::function<bool(CEditPath* curve, const std::string& command, const std::string& argument)>;

  CEditPath() = default;
  ~CEditPath() override;

  // The polyline is written as the one child chunk and read back in place.
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;

  virtual CEditPath* Clone() const = 0;
  virtual CEditCurve* AsCurve() { return nullptr; }
  // Copies this curve's data into another curve item.
  virtual void CopyTo(CEditPath* other) const = 0;
  virtual CPolyLine* GetPolyLine() { return &points; }
  virtual CEditBezier* AsBezier() { return nullptr; }
  // The first and last points; the curve must have one.
  // The ends of the curve; the origin for an empty curve (a damaged file can
  // hold one).
  virtual CVec3 GetStartPoint() const { return points.GetCount() > 0 ? points[0] : CVec3(0, 0, 0); }
  virtual CVec3 GetEndPoint() const {
    return points.GetCount() > 0 ? points[points.GetCount() - 1] : CVec3(0, 0, 0);
  }
  // Mid-point of the ends; zero for an empty curve.
  virtual CVec3 GetCentre() const;
  // Nearest approach of the pick ray to the curve and the ray parameter there.
  virtual void PickDistance(const SRay& ray, float& distance, float& lineParam) const;
  virtual std::string GetDisplayName() { return "Edit Curve"; }
  // The "Edit Curve" popup (sub-menu 3 of the context menus).
  virtual void ShowContextMenu();
  // The second matrix (a rotation about the origin) is not used by the curves.
  virtual void Transform(const D3DXMATRIX& m, const D3DXMATRIX* m2) = 0;
  virtual void DrawOverlay(DWORD colour);
  // The curve graded from colour A at the picked node to colour B by the falloff.
  virtual void DrawGradient(DWORD colourA, DWORD colourB, const int* node, const CVec3& settings);

  // Offers the command to the tool hooks after asking for a panel redraw.
  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "MiscEditCurve"; }

  void Reshape(int mode) { points.Reshape(mode); }
  bool IsHidden() const { return (flags & kCurveHidden) != 0; }

  // Registers the curve kinds with the item factory (at start-up).
  static void RegisterItemClasses();

  // The hooks of the move, rotate and scale tools, in the order added.
  static std::vector<Hook>& GetHooks();

  CPolyLine points;
};
