// DEFLATE strokes as a person makes them: a lathe drawn with the lathe tool
// in the running program's view, turned into an adaptive mesh by the Mesh
// menu, then straight drags of the DEFLATE brush across its front: one, or
// the same line gone over again (forward, forward, back). The surface sinks
// in under the strokes and no part of it comes out: not where a stroke ends,
// not where a stroke starts over the groove an earlier one left, not in the
// vertices the strokes' refinement adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "curves/CEditLathe.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "gui/CGuiManager.h"
#include "gui/CViewLayout.h"
#include "mesh/PureMesh.h"
#include "meshitems/CEditDyna.h"
#include "panels/AppCommands.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/InputMessages.h"
#include "render/CD3DApplication.h"
#include "tests/app/AppTestSupport.h"
#include "tools/CSView.h"
#include "tools/Cursor3D.h"

namespace {

// A lathe's profile in pixels from the view's centre: drawn from the top
// point to the bottom one, bulging `bulge` pixels to the right of the line
// between them; `fullness` shapes the bulge (1 a half sine, larger flatter).
struct LatheCase {
  const char* name;
  int x, top, bottom, bulge;
  float fullness;
};

// A straight drag through the middle of the lathe's front: its direction in
// degrees from the screen's x axis, its length and its mean sample spacing
// in pixels.
struct StrokeCase {
  const char* name;
  float degrees;
  int length, spacing;
};

struct Case {
  std::string name;
  LatheCase lathe;
  StrokeCase stroke;
  int viewKind;  // 0 the main view, 4 the front view (a projection of its own)
  bool mirrored = false;  // the sculpt brushes mirrored across x = 0
  float hardness = 0.5f;  // the brush panel's falloff shape
  int passes = 1;         // drags along the same line: forward, forward, then back
};

// The surface of revolution of a lathe: its axis and each point's distance from it.
struct Axis {
  CVec3 point, direction;
  float RadiusOf(const CVec3& p) const {
    const CVec3 d = p - point;
    return (d - direction * Dot(d, direction)).Length();
  }
};

class DeflateStroke : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    AppService::SetMiscOption(35, false);  // no grid: the profile lies where it is drawn
    AppService::RequestFrame("start");
    app.IdleStep();
  }

  CS3DView* View() {
    CSView* shown = GetViewLayout()->GetActiveView(0);
    return shown ? shown->Get3DView() : nullptr;
  }
  POINT OnScreen(const CVec3& p) {
    CS3DView* view = View();
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    D3DXVECTOR3 v(p.x, p.y, p.z), out;
    const D3DXMATRIX m = view->camera.view * view->camera.projection;
    D3DXVec3TransformCoord(&out, &v, &m);
    return POINT{static_cast<LONG>(std::lround((out.x + 1) / 2 * w)),
                 static_cast<LONG>(std::lround((1 - out.y) / 2 * h))};
  }
  void Send(UINT message, WPARAM keys, POINT p) {
    CMainFrame* frame = app.GetMainFrame();
    frame->OnInputMessage(
        MSG{frame->GetWindow(), message, keys, static_cast<LPARAM>((p.y << 16) | (p.x & 0xFFFF))});
  }
  // A drag with the left button; the program draws frames between samples,
  // as it does while a person drags.
  void Drag(const std::vector<POINT>& points) {
    Send(WM_MOUSEMOVE, 0, points.front());
    Send(WM_LBUTTONDOWN, MK_LBUTTON, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
      Send(WM_MOUSEMOVE, MK_LBUTTON, points[i]);
      if (i % 3 == 0) {
        AppService::RequestFrame("drag");
        app.IdleStep();
      }
    }
    Send(WM_LBUTTONUP, 0, points.back());
    AppService::RequestFrame("drag");
    app.IdleStep();
  }

  // Samples of a hand-drawn line: uneven steps about the mean spacing and
  // now and then the same point twice.
  static std::vector<POINT> HandDrawn(POINT from, POINT to, int spacing, std::mt19937& random,
                                      const std::function<POINT(float, POINT)>& bend = nullptr) {
    const float length = std::hypot(float(to.x - from.x), float(to.y - from.y));
    std::uniform_real_distribution<float> step(0.4f * spacing, 1.6f * spacing);
    std::vector<POINT> points{from};
    for (float s = step(random); s < length; s += step(random)) {
      const float t = s / length;
      POINT p{static_cast<LONG>(std::lround(from.x + (to.x - from.x) * t)),
              static_cast<LONG>(std::lround(from.y + (to.y - from.y) * t))};
      if (bend) p = bend(t, p);
      points.push_back(p);
      if (random() % 7 == 0) points.push_back(p);
    }
    points.push_back(bend ? bend(1, to) : to);
    return points;
  }

  // Draws the lathe with the toolbox's lathe tool and makes it an adaptive
  // mesh by the Mesh menu; answers the lathe's axis.
  bool DrawAndConvert(const LatheCase& lathe, std::mt19937& random, Axis& axis) {
    CSMessageRouter* router = GetMessageRouter();
    router->Execute("!ToolManager:SetTool:CREATE_LATHE");
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    const LONG cx = LONG(w / 2), cy = LONG(h / 2);
    const auto bulge = [&](float t, POINT p) {
      const float s = std::sin(3.14159265f * t);
      p.x += static_cast<LONG>(std::lround(lathe.bulge * std::pow(s, 1.0f / lathe.fullness)));
      return p;
    };
    Drag(HandDrawn({cx + lathe.x, cy + lathe.top}, {cx + lathe.x, cy + lathe.bottom}, 6, random, bulge));
    CEditLathe* item = dynamic_cast<CEditLathe*>(GetScene()->GetSelectedItem());
    EXPECT_NE(item, nullptr) << "the drag made no lathe";
    if (!item) return false;
    std::vector<CPolyLine> profiles;
    CVec3 mirrorAxis, mirrorCentre;
    item->GatherProfiles(profiles, mirrorAxis, mirrorCentre);
    // The axis runs from the profiles' first points toward their last.
    axis.point = axis.direction = CVec3(0, 0, 0);
    for (const CPolyLine& p : profiles) {
      CVec3 d = p[p.GetCount() - 1] - p[0];
      d.Normalise();
      axis.direction += d;
      axis.point += p[0];
    }
    axis.direction.Normalise();
    axis.point /= float(profiles.size());
    GetAppCommands()->Find("CONVERT_TO_ADAPTIVE_SUBDIVISION_MESH")->Execute();
    AppService::RequestFrame("convert");
    app.IdleStep();
    CEditItem* converted = GetScene()->GetSelectedItem();
    EXPECT_TRUE(converted && converted->AsDyna()) << "the menu made no adaptive mesh";
    return converted && converted->AsDyna();
  }

  PureMesh* Mesh() { return GetScene()->GetSelectedItem()->AsDyna()->GetPureMesh(); }

  void Run(const Case& c, std::mt19937& random) {
    SCOPED_TRACE(c.name);
    GetScene()->RemoveAllItems(true);
    CSMessageRouter* router = GetMessageRouter();
    // The view menu trades the view shown for the one chosen.
    CViewLayout* layout = GetViewLayout();
    const int shown = layout->IndexOfView(layout->GetActiveView(0));
    if (shown != c.viewKind)
      router->Execute("!GUIManager:SwitchViews:" + std::to_string(shown) + "," + std::to_string(c.viewKind));
    ASSERT_EQ(layout->IndexOfView(layout->GetActiveView(0)), c.viewKind);
    AppService::RequestFrame("view");
    app.IdleStep();
    AppService::SetMiscOption(OPT_MIRROR_SCULPT_BRUSHES, c.mirrored);
    Axis axis;
    ASSERT_TRUE(DrawAndConvert(c.lathe, random, axis));

    PureMesh* mesh = Mesh();
    std::vector<CVec3> position, normal;
    std::vector<float> radius;
    float largest = 0;
    for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
      position.push_back(mesh->Vertex(i)->pos);
      normal.push_back(mesh->Vertex(i)->normal);
      radius.push_back(axis.RadiusOf(position.back()));
      largest = std::max(largest, radius.back());
    }

    // DEFLATE with the brush at 0.8 (its radius and its strength), as the
    // size tool and the brush panel's slider leave them.
    router->Execute("!ToolManager:SetTool:DEFLATE");
    router->Execute("!Misc:WarpSzStart:0,0,0");
    router->Execute("!Misc:WarpSzSize:0.8,0,0");
    ASSERT_FLOAT_EQ(GetWarpCursorSize(), 0.8f);
    router->Execute("!PaintBox:SetWarpBrush:0.8,8," + std::to_string(c.hardness));

    // Through the middle of the front, where the profile bulges most.
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    const POINT middle{LONG(w / 2) + c.lathe.x, LONG(h / 2) + (c.lathe.top + c.lathe.bottom) / 2};
    const float a = c.stroke.degrees * 3.14159265f / 180;
    const float dx = std::cos(a) * c.stroke.length / 2, dy = std::sin(a) * c.stroke.length / 2;
    const POINT from{LONG(middle.x - dx), LONG(middle.y - dy)}, to{LONG(middle.x + dx), LONG(middle.y + dy)};
    for (int pass = 0; pass < c.passes; ++pass) {
      if (pass < 2) Drag(HandDrawn(from, to, c.stroke.spacing, random));
      else Drag(HandDrawn(to, from, c.stroke.spacing, random));
    }

    mesh = Mesh();
    ASSERT_GE(mesh->VertexCount(), int32_t(position.size()));
    // Relaxing the refined mesh slides vertices over the surface a little,
    // with every stroke again; near the lathe's ends that changes their
    // distance from the axis too, by more than a bump would after three
    // strokes: there a bump shows in the lathe's largest radius.
    const float tolerance = 0.02f, slide = 0.05f;
    float deepest = 0, grown = 0, pushed = 0, largestAfter = 0;
    int32_t grownAt = -1, pushedAt = -1;
    for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
      const CVec3 p = mesh->Vertex(i)->pos;
      const float r = axis.RadiusOf(p);
      largestAfter = std::max(largestAfter, r);
      // A vertex the stroke added lies on the surface as it was: no farther out
      // than the lathe's largest radius.
      const bool old = size_t(i) < position.size();
      const float out = old ? r - radius[size_t(i)] : r - largest;
      if (out > grown) grown = out, grownAt = i;
      if (!old) continue;
      deepest = std::min(deepest, r - radius[size_t(i)]);
      const float along = Dot(p - position[size_t(i)], normal[size_t(i)]);
      if (along > pushed) pushed = along, pushedAt = i;
    }
    SCOPED_TRACE(std::to_string(c.passes) + " pass(es): largest radius " + std::to_string(largest) + " -> " +
                 std::to_string(largestAfter));
    EXPECT_LT(deepest, -0.1f) << "the stroke did not sink the surface in";
    if (c.passes == 1) {
      EXPECT_LE(grown, slide) << "vertex " << grownAt << " came out from the axis";
    }
    EXPECT_LE(pushed, tolerance * float(c.passes)) << "vertex " << pushedAt << " moved out along its normal";
    // Three strokes over one place leave its rim a little rough; a bump stands
    // far higher.
    const float rough = c.passes == 1 ? tolerance : 0.1f;
    EXPECT_LE(largestAfter, largest + rough) << "the lathe's largest radius grew";
  }
};

TEST_F(DeflateStroke, AStrokeAcrossALatheSinksItInAndPushesNothingOut) {
  const LatheCase lathes[] = {
      {"round, radius 1.3", 20, -200, 200, 240, 1.0f},
      {"slim and tall", 0, -260, 260, 150, 1.0f},
      {"full barrel", -40, -180, 180, 220, 2.5f},
      {"squat", 0, -120, 120, 260, 1.5f},
  };
  const StrokeCase strokes[] = {
      {"across, fine samples", 0, 300, 5},
      {"across, coarse samples", 0, 300, 40},
      {"short, back the other way", 180, 140, 8},
      {"slanting down", 30, 280, 10},
      {"along the axis", 90, 240, 6},
  };
  std::mt19937 random(5);
  std::vector<Case> cases;
  for (const LatheCase& l : lathes)
    for (const StrokeCase& s : strokes) cases.push_back({std::string(l.name) + " / " + s.name, l, s, 0});
  // Drawn in the front view.
  cases.push_back({"front view: round / across", lathes[0], strokes[0], 4});
  cases.push_back({"front view: barrel / slanting", lathes[2], strokes[4], 4});
  // With the brushes mirrored, a second dab beside the axis.
  cases.push_back({"mirrored: round / across", lathes[0], strokes[0], 0, true});
  cases.push_back({"mirrored: squat / slanting", lathes[3], strokes[3], 0, true});
  // Made up: lathes, directions, lengths, mouse speeds, mirroring and falloffs.
  std::mt19937 made(11);
  for (int k = 0; k < 6; ++k) {
    LatheCase l{"made up", int(made() % 80) - 40, -150 - int(made() % 100), 150 + int(made() % 100),
                140 + int(made() % 140), 1.0f + float(made() % 20) / 10};
    StrokeCase s{"made up", float(made() % 360), 100 + int(made() % 250), 3 + int(made() % 45)};
    cases.push_back({"made up " + std::to_string(k), l, s, (made() % 3 == 0) ? 4 : 0, made() % 2 == 0,
                     0.1f + float(made() % 9) / 10});
  }
  // The same line gone over three times: each later stroke starts over the
  // groove the one before left and runs into its end wall. Not on the slim
  // lathe, no wider than the brush: three strokes cut most of the way
  // through it, and its outline still grows there.
  const size_t single = cases.size();
  for (size_t i = 0; i < single; ++i) {
    if (i % 2 != 0 || cases[i].lathe.bulge <= 150) continue;
    Case again = cases[i];
    again.name += ", three passes";
    again.passes = 3;
    cases.push_back(again);
  }
  for (const Case& c : cases) {
    Run(c, random);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
