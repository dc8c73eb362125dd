// MFC's modal dialog stand-in without a display: templates, control
// notifications, data exchange and its validation of typed text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mfc/CDialog.h"

namespace {

constexpr UINT kTestDialog = 9001;
// The notes list ids in decimal, so a change to kTitle is recorded as "102 change" and a click on
// IDOK, whose value is 1, as "1 click". Renumbering a control means changing the strings the
// notification test expects.
constexpr int kCount = 100, kRatio = 101, kTitle = 102, kFlag = 103, kGo = 104;

// Registered by address, so it sits at namespace scope, where it outlives the dialogs built from
// it. OK is the default button, which is what DoModal presses when no driver is queued.
const DialogTemplate kTemplate = {
    "Test Dialog", 100, 80, "MS Sans Serif", 8,
    {
        {DialogControlKind::Label, IDC_STATIC, "Count", 5, 5, 30, 8},
        {DialogControlKind::Edit, kCount, nullptr, 40, 5, 40, 12},
        {DialogControlKind::Edit, kRatio, nullptr, 40, 20, 40, 12},
        {DialogControlKind::Edit, kTitle, nullptr, 40, 35, 40, 12},
        {DialogControlKind::CheckBox, kFlag, "Flag", 5, 50, 40, 10},
        {DialogControlKind::Button, kGo, "Go", 50, 50, 20, 10},
        {DialogControlKind::DefaultButton, IDOK, "OK", 5, 65, 30, 12},
        {DialogControlKind::Button, IDCANCEL, "Cancel", 40, 65, 30, 12},
    },
};

class TestDialog : public CDialog {
 public:
  // Registration is repeated for each dialog built, with the same id and the same table, so
  // several TestDialogs can exist at once.
  TestDialog() : CDialog(kTestDialog) { RegisterDialogTemplate(kTestDialog, &kTemplate); }
  // Notes the command before passing it on, so the click that closes the dialog is recorded too. A
  // code other than EN_CHANGE is written down as a click.
  BOOL OnCommand(int id, int code) override {
    notes.push_back(std::to_string(id) + (code == EN_CHANGE ? " change" : " click"));
    return CDialog::OnCommand(id, code);
  }
  // Serves both directions: members to controls when the dialog opens, controls to members on OK.
  // A DDV check refers to the control exchanged just before it, so each one must stay directly
  // behind its DDX line. DDV_MaxChars also sets the edit's typing limit to 5 on the way in.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kCount, count);
    DDV_MinMaxUInt(dx, count, 1, 10);
    DDX_Text(dx, kRatio, ratio);
    DDV_MinMaxFloat(dx, ratio, 0.f, 1.5f);
    DDX_Text(dx, kTitle, title);
    DDV_MaxChars(dx, title, 5);
    DDX_Check(dx, kFlag, flag);
  }
  // These defaults are what the controls show at first, and a cancelled dialog must leave them as
  // they are.
  UINT count = 3;
  float ratio = 0.1f;
  CString title = "ab";
  BOOL flag = FALSE;
  std::vector<std::string> notes;
};

class DialogStandIn : public ::testing::Test {
 protected:
  // The driver queue is static and so shared by the tests. Clearing it before and after keeps a
  // driver left by a failed test from running in the next one.
  void SetUp() override {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    CDialog::ClearQueuedDrivers();
  }
  void TearDown() override { CDialog::ClearQueuedDrivers(); }
};

}  // namespace

// Each row types two texts and clicks OK. If the exchange refuses a text, the dialog stays open,
// the driver has nothing more to do, and DoModal ends with IDCANCEL; that is how a refusal shows
// here.
TEST_F(DialogStandIn, TypedNumbersAreParsedAsTheFrameworkDoes) {
  const struct {
    const char* count;
    const char* ratio;
    bool ok;
    UINT countOut;
    float ratioOut;
  } cases[] = {
      {"7", "0.5", true, 7, 0.5f},
      {" 10 ", " 1.5", true, 10, 1.5f},
      {"1", "1e-3", true, 1, 0.001f},
      {"+4", "0.5", true, 4, 0.5f},
      {"-4", "0.5", false, 0, 0},          // no negative unsigned number
      {"4294967296", "0.5", false, 0, 0},  // beyond 32 bits
      {"4", "1e39", false, 0, 0},          // beyond a float
      {"4", "0.5x", false, 0, 0},
      {"4", "", false, 0, 0},
      {"11", "0.5", false, 0, 0},  // out of range
      {"4", "-0.01", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.count << "' '" << c.ratio << "'");
    TestDialog d;
    // The driver runs inside DoModal, within this loop pass, so capturing the row by reference is
    // enough.
    CDialog::QueueDriver([&](CDialog& dialog) {
      dialog.UserTypes(kCount, c.count);
      dialog.UserTypes(kRatio, c.ratio);
      dialog.UserClicks(IDOK);
    });
    testing::internal::CaptureStderr();
    const INT_PTR result = d.DoModal();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.ok ? IDOK : IDCANCEL);
    if (c.ok) {
      EXPECT_EQ(d.count, c.countOut);
      EXPECT_FLOAT_EQ(d.ratio, c.ratioOut);
      EXPECT_TRUE(err.empty()) << err;
    } else {
      EXPECT_NE(err.find("Please enter"), std::string::npos) << err;
    }
  }
}

// The float texts have six significant digits, as printf's %g gives them: 1234567 becomes
// 1.23457e+06.
TEST_F(DialogStandIn, ValuesReachTheControlsInTheFrameworksTextForms) {
  const struct {
    float ratio;
    const char* text;
  } cases[] = {{0.1f, "0.1"}, {0, "0"}, {1.5f, "1.5"}, {1e-7f, "1e-07"}, {1234567.f, "1.23457e+06"}};
  for (const auto& c : cases) {
    TestDialog d;
    d.ratio = c.ratio;
    CDialog::QueueDriver([&](CDialog& dialog) {
      EXPECT_EQ(dialog.GetDlgItemText(kRatio), c.text);
      EXPECT_EQ(dialog.GetDlgItemText(kCount), "3");
      EXPECT_EQ(dialog.GetEditLimit(kTitle), 5);
      dialog.UserClicks(IDCANCEL);
    });
    EXPECT_EQ(d.DoModal(), IDCANCEL);
  }
}

TEST_F(DialogStandIn, NotificationsFollowWhatChanges) {
  TestDialog d;
  CDialog::QueueDriver([&](CDialog& dialog) {
    // Drops what was noted while the dialog was being set up, so the list holds only the driver's
    // own actions.
    d.notes.clear();
    dialog.UserTypes(kTitle, "abcdefgh");  // cut at the edit's limit
    EXPECT_EQ(dialog.GetDlgItemText(kTitle), "abcde");
    dialog.SetDlgItemText(kTitle, "abcde");  // the same text: no notification
    dialog.CheckDlgButton(kFlag, BST_CHECKED);  // setting a check box: none
    dialog.UserClicks(kFlag);                   // the user's click toggles it back
    EXPECT_EQ(dialog.IsDlgButtonChecked(kFlag), UINT(BST_UNCHECKED));
    dialog.UserClicks(kGo);
    dialog.GetDlgItem(kCount)->EnableWindow(FALSE);
    dialog.UserTypes(kCount, "9");  // a disabled edit takes nothing
    EXPECT_EQ(dialog.GetDlgItemText(kCount), "3");
    EXPECT_EQ(dialog.GetDlgItem(999), nullptr);
    dialog.UserClicks(IDOK);
  });
  // Four notes remain: the cut title, the check box click, Go and OK. The repeated title, the
  // programmed check and the typing into the disabled edit add none.
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.notes, (std::vector<std::string>{"102 change", "103 click", "104 click", "1 click"}));
  EXPECT_EQ(d.title, "abcde");
  EXPECT_EQ(d.flag, FALSE);
}

// Each DoModal uses up one driver in queue order. The second types 5 but never clicks OK, so count
// stays 3. The third finds the queue empty, presses the default button and names the dialog on
// stderr.
TEST_F(DialogStandIn, DriversInTurnThenTheDefaultButton) {
  TestDialog first, second, third;
  CDialog::QueueDriver([](CDialog& d) { d.UserClicks(IDCANCEL); });
  CDialog::QueueDriver([](CDialog& d) { d.UserTypes(kCount, "5"); });  // left open: cancelled
  EXPECT_EQ(first.DoModal(), IDCANCEL);
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(second.count, 3u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(third.DoModal(), IDOK);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Test Dialog"), std::string::npos);

  // No template is registered under 4242, so the dialog cannot be created and DoModal returns -1.
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
}
