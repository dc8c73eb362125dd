// The native tool-tip window's placement and text, and the edit-text
// dialog answered by queued drivers.
#include <gtest/gtest.h>

#include "gui/CEditTextDialog.h"
#include "gui/CToolTip2.h"

namespace {

TEST(ToolTip2, TrailingSpaceIsCutAndAnEmptyTipIsNotShown) {
  CToolTip2 tip;
  tip.Create(nullptr);
  tip.SetText("Lathe   ");
  EXPECT_EQ(tip.GetText(), "Lathe");
  tip.SetText("   ");
  EXPECT_EQ(tip.GetText(), "");
  // Blanks alone are cut down to an empty text, and for an empty text Show reports false.
  EXPECT_FALSE(tip.Show(POINT{10, 10}));
  // Only the tail is cut: the blank between the letters stays, and a tab counts as trailing space
  // too.
  tip.SetText("a b \t");
  EXPECT_EQ(tip.GetText(), "a b");
}

TEST(ToolTip2, ASecondShowWithoutHideDoesNotMoveTheTip) {
  CToolTip2 tip;
  tip.Create(nullptr);
  tip.SetText("Orbit");
  ASSERT_TRUE(tip.Show(POINT{10, 20}));
  // The place is kept so that the refused second Show can be proved to have left the window where
  // it was.
  const int x = tip.Window().X(), y = tip.Window().Y();
  EXPECT_FALSE(tip.Show(POINT{200, 200}));
  EXPECT_EQ(tip.Window().X(), x);
  EXPECT_EQ(tip.Window().Y(), y);
  tip.Hide();
  EXPECT_FALSE(tip.IsShown());
  EXPECT_TRUE(tip.Show(POINT{200, 200}));
  EXPECT_GT(tip.Window().X(), x);
}

TEST(ToolTip2, TheTipOpensLeftOfThePointNearTheOwnersRightEdgeWhereverTheOwnerSits) {
  // A 50 x 17 box; the owner's client area is 400 wide.
  struct Case {
    // The left edge is origin.x plus the point's x plus 13, so the point is in the owner's own
    // coordinates: 600 + 100 + 13 = 713. On the flipped side it is 600 + 340 - 50 - 3 = 887.
    POINT origin;
    POINT point;
    LONG left;
  } cases[] = {
      {{0, 0}, {100, 10}, 113},      // room on the right: 13 pixels right of the point
      {{0, 0}, {340, 10}, 287},      // 340 + 50 + 13 > 400: to the left, 3 pixels clear
      {{600, 0}, {100, 10}, 713},    // an owner away from the screen's left edge keeps its room
      {{600, 0}, {340, 10}, 887},
      {{-200, 0}, {100, 10}, -87},
  };
  for (const Case& c : cases) {
    // Room is judged before the origin is added: 100 + 50 + 13 = 163 fits in 400, although the box
    // ends up at 713 on the screen.
    const RECT r = ToolTip2WindowRect(c.point, 50, 17, c.origin, 400);
    EXPECT_EQ(r.left, c.left) << c.origin.x << " " << c.point.x;
    EXPECT_EQ(r.right - r.left, 50);
    EXPECT_EQ(r.top, c.origin.y + c.point.y + 1);
    EXPECT_EQ(r.bottom - r.top, 17);
  }
}

TEST(EditTextDialog, OkTakesTheTypedTextAndCancelLeavesTheCallersText) {
  CEditTextDialog dialog;
  dialog.text = "0.5";
  // The driver must be queued before DoModal, which runs it while the dialog is open; its click on
  // a button ends the call.
  CDialog::QueueDriver([](CDialog& d) {
    CString shown;
    d.GetDlgItemText(CEditTextDialog::kEditId, shown);
    EXPECT_STREQ(shown.GetString(), "0.5") << "the caller's text is shown";
    EXPECT_EQ(d.GetEditLimit(CEditTextDialog::kEditId), 256);
    d.UserTypes(CEditTextDialog::kEditId, "0.75");
    d.UserClicks(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(dialog.text.GetString(), "0.75");

  CDialog::QueueDriver([](CDialog& d) {
    d.UserTypes(CEditTextDialog::kEditId, "9");
    d.UserClicks(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_STREQ(dialog.text.GetString(), "0.75");
}

TEST(EditTextDialog, ATextLongerThan256CharactersIsRefusedAndTheDialogStaysOpen) {
  CEditTextDialog dialog;
  // The caller's text is longer than the 256 characters the edit field takes, so the first OK
  // meets 300 of them.
  dialog.text = CString(std::string(300, 'x').c_str());
  bool stayedOpen = false;
  CDialog::QueueDriver([&](CDialog& d) {
    d.UserClicks(IDOK);
    // This has to be read between the two clicks, while the dialog runs; -1 means that no result
    // has been set yet.
    stayedOpen = d.IsOpen() && d.m_nModalResult == -1;
    // Exactly 256 characters are accepted, so the limit itself is still allowed.
    d.UserTypes(CEditTextDialog::kEditId, std::string(256, 'y').c_str());
    d.UserClicks(IDOK);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(dialog.text.GetLength(), 256);
}

}  // namespace
