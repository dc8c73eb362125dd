/*
 * Presses and drags the navigation buttons of a 3D view and checks the lines they send to it. The
 * fixture hangs a LoggingView under a holder panel, each test adds its button to that view, and
 * the view writes what it receives to viewLog, so a whole gesture from START to END is compared at
 * once. The view does not carry the lines out, so its camera keeps the values the test gave it.
 * The zoom factor and the surface buttons are tested without a view, the latter through the option
 * bytes of CMisc.
 */
#include "panels/ViewNavButtons.h"

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "exchange/CMisc.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "tools/CSView.h"

namespace {

using paneltest::LeftDrag;

// A 3D view that logs the lines it receives.
class LoggingView : public CS3DView {
 public:
  explicit LoggingView(std::vector<std::string>* log) : m_log(log) {}
  int OnMessage(const std::string& command, const std::string& argument) override {
    m_log->push_back(command + ":" + argument);
    return 0;
  }
  std::vector<std::string>* m_log;
};

class NavFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    view = new LoggingView(&viewLog);
    view->SetHidden(false);
    // Puts the view's corner at 100,50, so a button at 0,0 in the view is pressed at 101,51 on the
    // screen.
    view->rect = {100, 50, 301, 250};
    holder.AddChild(view);
  }
  // Owns the view.
  CSPanel holder;
  LoggingView* view = nullptr;
  std::vector<std::string> viewLog;
};

// The drag goes 10 right and 5 down at 0.01 a pixel: yaw 1 becomes 1.1 and pitch 0.2 becomes 0.25.
// With viewKind 4 the release sends the starting angles again before END; with viewKind 0 the view
// stays turned.
TEST_F(NavFixture, OrbitSendsAnglesAndSpringsBackInOrthogonalViews) {
  view->camera.pitch = 0.2f;
  view->camera.yaw = 1.0f;
  view->viewKind = 4;
  auto* orbit = new CSOrbitButton;
  view->AddChild(orbit);
  orbit->rect = {0, 0, 16, 16};
  EXPECT_EQ(orbit->GetIconColour(), 26);
  orbit->MouseDown(0, {101, 51});
  EXPECT_EQ(orbit->GetIconColour(), 25);
  orbit->MouseMove({111, 56});
  orbit->MouseUp({111, 56});
  EXPECT_EQ(viewLog, (std::vector<std::string>{"START:Orbit", "Orbit:0.25,1.1", "Orbit:0.2,1.", "END:Orbit"}));
  viewLog.clear();
  view->viewKind = 0;
  LeftDrag(*orbit, {{101, 51}, {111, 56}});
  EXPECT_EQ(viewLog, (std::vector<std::string>{"START:Orbit", "Orbit:0.25,1.1", "END:Orbit"}));
}

TEST_F(NavFixture, ZoomStepsAboutTheViewCentre) {
  // The view covers the whole view area of the workspace.
  CGuiFrontEnd front;
  front.CreateWorkspace();
  GetGuiManager()->viewArea = {100, 50, 301, 250};
  view->camera.zoom = 2.0f;
  auto* zoom = new CSZoomButton;
  view->AddChild(zoom);
  zoom->rect = {0, 0, 16, 16};
  // Each step is worked out from the unchanged zoom of 2: 20 down gives 2 * 1.1 = 2.2, 20 right
  // gives 2 * 0.9 = 1.8, and 10 right with 10 down cancel out. The centre is that of the view
  // area, (100 + 301) / 2 = 200 and (50 + 250) / 2 = 150.
  LeftDrag(*zoom, {{101, 51}, {101, 71}, {121, 71}, {131, 81}});
  EXPECT_EQ(viewLog, (std::vector<std::string>{"START:Zoom", "Zoom:2.2,200,150", "Zoom:1.8,200,150",
                                               "Zoom:2.,200,150", "END:Zoom"}));
}

TEST(ZoomStep, StaysPositiveOnLongDrags) {
  EXPECT_FLOAT_EQ(ZoomStepFactor(0, 20), 1.1f);
  EXPECT_FLOAT_EQ(ZoomStepFactor(20, 0), 0.9f);
  EXPECT_FLOAT_EQ(ZoomStepFactor(10, 10), 1.0f);
  // At the 0.005 a pixel seen above, 200 pixels would bring the factor to 0 and 1000 to -4, so
  // long drags must stop at kMinStepFactor.
  for (int dx : {199, 200, 250, 1000, 100000}) EXPECT_GT(ZoomStepFactor(dx, 0), 0.0f) << dx;
  EXPECT_EQ(ZoomStepFactor(100000, 0), CSZoomButton::kMinStepFactor);
}

TEST_F(NavFixture, CentreCentresOnNothingWithoutASelection) {
  auto* centre = new CSCenterButton;
  view->AddChild(centre);
  centre->rect = {0, 0, 16, 16};
  LeftDrag(*centre, {{101, 51}, {101, 51}});
  EXPECT_EQ(viewLog, (std::vector<std::string>{"START:Pan", "Pan:0.,0.,0.", "END:Pan"}));
}

// The button's parent is a plain panel, so there is no view to send to; the drag must get through
// without one.
TEST_F(NavFixture, OutsideAViewTheDragsDoNothing) {
  CSPanel bare;
  auto* zoom = new CSZoomButton;
  bare.AddChild(zoom);
  zoom->rect = {0, 0, 16, 16};
  LeftDrag(*zoom, {{1, 1}, {5, 9}});
  EXPECT_TRUE(viewLog.empty());
}

TEST(SurfaceButtons, SetTheWireOptionsAtThePress) {
  CMisc misc;
  BYTE* options = CMisc::Options();
  ASSERT_NE(options, nullptr);
  // Mode 0 turns wires on and faces off, mode 1 turns both on, and mode 2 turns wires off and
  // leaves faces as they were, which is why it has a row for each state of faces.
  const struct {
    int mode;
    BYTE wiresBefore, facesBefore, wires, faces;
  } cases[] = {{0, 0, 1, 1, 0}, {1, 0, 0, 1, 1}, {2, 1, 1, 0, 1}, {2, 1, 0, 0, 0}};
  for (const auto& c : cases) {
    options[OPT_WIREFRAME] = c.wiresBefore;
    options[OPT_WIRE_FACES] = c.facesBefore;
    CSViewSurfButton b(c.mode);
    b.rect = {0, 0, 16, 16};
    b.MouseDown(0, {500, 500});
    b.MouseUp({500, 500});
    EXPECT_EQ(options[OPT_WIREFRAME], c.wires) << c.mode;
    EXPECT_EQ(options[OPT_WIRE_FACES], c.faces) << c.mode;
  }
}

}  // namespace
