/*
 * Feeds presses, moves and releases to a CSMouseMessageGenerator and checks which drag handlers it
 * calls, in what order and with what distances. Recorder overrides the handlers and logs each
 * call, and the tests compare that log with the expected sequence. For the left and right buttons,
 * the general handler runs before the button's own one at each stage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/CSMouseMessageGenerator.h"

namespace {

// Records every handler with the tracker's offset and step at that moment.
class Recorder : public CSMouseMessageGenerator {
 public:
  // A copy taken during the call, since the tracker goes on changing its offset and step as the
  // drag proceeds.
  struct Call {
    std::string name;
    POINT offset, step;
  };
  std::vector<Call> calls;
  void Log(const char* name) { calls.push_back({name, dragOffset, dragStep}); }
  void OnDragStart() override { Log("start"); }
  void OnDrag() override { Log("drag"); }
  void OnDragEnd() override { Log("end"); }
  void OnLeftDragStart() override { Log("leftStart"); }
  void OnLeftDrag() override { Log("leftDrag"); }
  void OnLeftDragEnd() override { Log("leftEnd"); }
  void OnRightDragStart() override { Log("rightStart"); }
  void OnRightDrag() override { Log("rightDrag"); }
  void OnRightDragEnd() override { Log("rightEnd"); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const Call& c : calls) n.push_back(c.name);
    return n;
  }
};

// The offset is measured from the press, the step from the previous event. With the press at 10,10
// and moves to 13,14 and 20,14, the second move has offset 10,4 and step 7,0.
TEST(DragTracker, OffsetsAndStepsOfALeftDrag) {
  Recorder r;
  EXPECT_TRUE(r.MouseDown(0, {10, 10}));
  EXPECT_TRUE(r.MouseMove({13, 14}));
  EXPECT_TRUE(r.MouseMove({20, 14}));
  EXPECT_FALSE(r.MouseUp({25, 30}));  // the capture is released
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"start", "leftStart", "drag", "leftDrag", "drag", "leftDrag", "end",
                                                 "leftEnd"}));
  // Even indices pick the general handlers out of the log. The release at 25,30 updates the offset
  // to 15,20 but leaves the step of the last move, 7,0.
  struct Expect {
    int call;
    POINT offset, step;
  } table[] = {{0, {0, 0}, {0, 0}}, {2, {3, 4}, {3, 4}}, {4, {10, 4}, {7, 0}}, {6, {15, 20}, {7, 0}}};
  for (const Expect& e : table) {
    EXPECT_EQ(r.calls[e.call].offset.x, e.offset.x) << e.call;
    EXPECT_EQ(r.calls[e.call].offset.y, e.offset.y) << e.call;
    EXPECT_EQ(r.calls[e.call].step.x, e.step.x) << e.call;
    EXPECT_EQ(r.calls[e.call].step.y, e.step.y) << e.call;
  }
  EXPECT_FALSE(r.IsDragging());
}

// Button 2 has no handlers of its own, so just the three general calls arrive.
TEST(DragTracker, ButtonsReachTheirOwnHandlers) {
  struct Case {
    int button;
    std::vector<std::string> names;
  } cases[] = {
      {1, {"start", "rightStart", "drag", "rightDrag", "end", "rightEnd"}},
      {2, {"start", "drag", "end"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    r.MouseDown(c.button, {0, 0});
    r.MouseMove({1, 1});
    r.MouseUp({2, 2});
    EXPECT_EQ(r.Names(), c.names) << c.button;
  }
}

// The refused press must change neither the button nor the starting point: the move to 6,5 still
// gives an x offset of 1 from the first press, not -44 from the second.
TEST(DragTracker, ASecondPressDuringADragIsRefused) {
  Recorder r;
  r.MouseDown(0, {5, 5});
  r.calls.clear();
  EXPECT_FALSE(r.MouseDown(1, {50, 50}));
  EXPECT_TRUE(r.calls.empty());
  r.MouseMove({6, 5});
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"drag", "leftDrag"}));
  EXPECT_EQ(r.calls[0].offset.x, 1);
}

// The return value alone does not show that a drag is running: a move without a press still
// returns true, though no handler is called.
TEST(DragTracker, MovesAndReleasesWithoutAPressDoNothing) {
  Recorder r;
  EXPECT_TRUE(r.MouseMove({3, 3}));
  EXPECT_FALSE(r.MouseUp({4, 4}));
  EXPECT_TRUE(r.calls.empty());
  // A click is a drag without moves.
  r.MouseDown(0, {1, 1});
  r.MouseUp({1, 1});
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"start", "leftStart", "end", "leftEnd"}));
}

}  // namespace
