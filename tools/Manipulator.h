// The transform gizmo drawn at the pivot of the selected item while the
// MANIPULATOR option is on: three move arrows, three move squares, three
// rotation arcs, three axis scale boxes and a centre scale box. Only the
// handles of the current transform tool show. A picked handle constrains the
// world point under the mouse to its axis or plane, which turns an ordinary
// move, rotate or scale drag into a constrained one. Bus listener
// "Manipulator" (it takes no command).
#pragma once
#include <cstdint>
#include <vector>

#include "app/CSMessageListener.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CS3DView;

class Manipulator : public CSMessageListener {
 public:
  static constexpr int kHandleCount = 13;
  struct Handle {
    CVec3 position;  // relative to the centre, in units of the size
    CVec3 u, v, w;
    DWORD colour;
    int kind;  // 0 move, 1 rotate, 2 scale
  };
  static const Handle kHandles[kHandleCount];

  // The first one made is the published one.
  Manipulator();
  ~Manipulator() override;
  std::string GetName() override { return "Manipulator"; }
  int OnMessage(const std::string&, const std::string&) override { return 0; }

  void PickHandle(CS3DView* view);
  // The pick for a given ray and view direction, with the centre and size
  // already set (the handle under the ray, -1 for none).
  int PickHandleOnRay(const SRay& ray, const CVec3& viewDirection);
  void Draw(CS3DView* view);
  bool ConstrainMouse(CVec3& out, POINT mouse, CS3DView* view);
  bool ConstrainRay(CVec3& out, const SRay& ray, const CVec3& viewDirection) const;
  bool GetRotationFrame(CVec3& centreOut, CVec3* axisOut) const;
  bool GetScaleFactor(CS3DView* view, float& factor);
  void ConstrainScale(CVec3& scale) const;
  bool IsLocateTarget();
  bool HandleVisible(int handle, const CVec3& viewDirection) const;
  // The gizmo's triangles (position, colour) as the last draw built them.
  struct Vertex {
    float x, y, z;
    DWORD colour;
  };
  const std::vector<Vertex>& Triangles() const { return m_triangles; }
  // Builds the triangle list for the visible handles.
  void BuildShapes(const CVec3& viewDirection);

  CVec3 centre{0, 0, 0};
  float size = 0.5f;
  int32_t activeHandle = -1;
  int32_t tool = 0;

 private:
  void AddArrow(const Handle& h, DWORD c);
  void AddSquare(const Handle& h, DWORD c);
  void AddArc(const Handle& h, DWORD c);
  void AddBox(const Handle& h, DWORD c);
  void AddTriangle(const CVec3& a, const CVec3& b, const CVec3& c, DWORD colour);
  void AddQuad(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d, DWORD colour);
  CVec3 At(const Handle& h, float a, float b, float c) const;
  std::vector<Vertex> m_triangles;
};

Manipulator* GetManipulator();
// Set by the pick when there is no gizmo and by a draw while a button is
// down; the 3D view's hover reads and clears it.
bool& ManipulatorChanged();
// The hovered handle of the manipulator, -1 without one.
int GetManipulatorHandle();
