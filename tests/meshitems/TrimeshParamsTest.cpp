// The "Mesh Properties" dialog, run without a display: a driver acts as the
// user on its controls, and the members come back as OK or Cancel leave them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

#include "meshitems/CTrimeshParams.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CRecentPaths.h"

namespace {

using P = CTrimeshParams;

// Queued drivers and file answers, the environment variable and the user folder live outside the
// fixture object, so both ends of a test clear the queues. An entry left by a test that stopped
// early would otherwise be taken by the next dialog that opens.
class MeshProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    // Read before the folder is replaced, because TearDown puts this value back for the tests that
    // follow.
    saved = UserDataFolder();
    SetUserDataFolder("/home/artist/Documents/Vorla3D");
    CDialog::ClearQueuedDrivers();
    CFileDialog::ClearQueuedAnswers();
  }
  void TearDown() override {
    SetUserDataFolder(saved);
    CDialog::ClearQueuedDrivers();
    CFileDialog::ClearQueuedAnswers();
  }
  // Runs the dialog with the driver; stderr (the messages) is kept.
  INT_PTR Run(CTrimeshParams& dialog, std::function<void(CDialog&)> driver) {
    // The driver has to be queued before DoModal, since it runs while that call is in progress.
    // Checks inside a driver therefore see the open dialog, and checks after Run see the members
    // once it has closed.
    CDialog::QueueDriver(std::move(driver));
    testing::internal::CaptureStderr();
    const INT_PTR result = dialog.DoModal();
    // Fetching the text also ends the capture. Google Test allows one stderr capture at a time, so
    // a test must not call Run while its own capture is active.
    messages = testing::internal::GetCapturedStderr();
    return result;
  }
  std::string saved;
  std::string messages;
};

}  // namespace

// The first half of the driver checks the way from members to controls, the second half the way
// back. The members are compared after Run because OK is what carries the typed values over.
TEST_F(MeshProperties, DefaultsReachTheControlsAndComeBackOnOK) {
  CTrimeshParams dialog;
  EXPECT_EQ(dialog.m_Resolution, 32u);
  EXPECT_EQ(dialog.m_DoubleSided, TRUE);
  EXPECT_EQ(dialog.m_EnableVorlaMap, FALSE);
  const INT_PTR result = Run(dialog, [](CDialog& d) {
    EXPECT_EQ(d.GetDlgItemText(P::IDC_RESOLUTION), "32");
    EXPECT_EQ(d.GetDlgItemText(P::IDC_DISPLACEMENT), "0");
    EXPECT_EQ(d.GetDlgItemText(P::IDC_NAME), "");
    EXPECT_EQ(d.IsDlgButtonChecked(P::IDC_DOUBLE_SIDED), UINT(BST_CHECKED));
    EXPECT_EQ(d.IsDlgButtonChecked(P::IDC_FOG), UINT(BST_UNCHECKED));
    EXPECT_EQ(d.GetEditLimit(P::IDC_BASE_LIGHT), 512);
    d.UserTypes(P::IDC_NAME, "Rock");
    d.UserTypes(P::IDC_RESOLUTION, "1024");
    // Blanks around the number are accepted, and -1 is the lowest smoothing value that passes the
    // range check.
    d.UserTypes(P::IDC_SMOOTHING, " -1 ");
    d.UserClicks(P::IDC_GLOW);
    // This box starts checked, so a single click clears it, while the same click on the glow box
    // sets it.
    d.UserClicks(P::IDC_DOUBLE_SIDED);
    d.UserClicks(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_Name, "Rock");
  EXPECT_EQ(dialog.m_Resolution, 1024u);
  EXPECT_EQ(dialog.m_Smoothing, -1.0f);
  EXPECT_EQ(dialog.m_Glow, TRUE);
  EXPECT_EQ(dialog.m_DoubleSided, FALSE);
  EXPECT_TRUE(messages.empty()) << messages;
}

// With no driver queued and no display, DoModal presses the default button itself and writes the
// dialog's title to stderr.
TEST_F(MeshProperties, WithoutAUserTheDefaultButtonAnswers) {
  CTrimeshParams dialog;
  dialog.m_Resolution = 64;
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Mesh Properties"), std::string::npos);
  EXPECT_EQ(dialog.m_Resolution, 64u);

  // Preset values that do not validate cannot be confirmed.
  CTrimeshParams invalid;
  // 2000 lies above the limit of 1024, so the automatic OK is refused and the run ends as a
  // cancel, which leaves the preset value as it was.
  invalid.m_Resolution = 2000;
  testing::internal::CaptureStderr();
  EXPECT_EQ(invalid.DoModal(), IDCANCEL);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Please enter an integer between 4 and 1024."), std::string::npos) << err;
  EXPECT_EQ(invalid.m_Resolution, 2000u);
}

// The cases sit on both sides of the limits: 3 and 1025 fail where 4 passes. Text that does not
// parse gets a different message from a number out of range, so "-5" is reported as not being a
// positive integer, while "10.5" parses and then fails the limit of 10.
TEST_F(MeshProperties, ValidationKeepsTheDialogOpenAtTheFirstBadField) {
  const struct {
    int id;
    const char* text;
    const char* message;  // null: accepted
  } cases[] = {
      {P::IDC_RESOLUTION, "3", "Please enter an integer between 4 and 1024."},
      {P::IDC_RESOLUTION, "1025", "Please enter an integer between 4 and 1024."},
      {P::IDC_RESOLUTION, "4", nullptr},
      {P::IDC_RESOLUTION, "-5", "Please enter a positive integer."},
      {P::IDC_RESOLUTION, "12a", "Please enter a positive integer."},
      {P::IDC_RESOLUTION, "", "Please enter a positive integer."},
      {P::IDC_DISPLACEMENT, "10.5", "Please enter a number between -10 and 10."},
      {P::IDC_DISPLACEMENT, "-10", nullptr},
      {P::IDC_DISPLACEMENT, "x", "Please enter a number."},
      {P::IDC_SMOOTHING, "-1.5", "Please enter a number between -1 and 1."},
      {P::IDC_SMOOTHING, "0.25", nullptr},
      {P::IDC_NAME, nullptr, "Please enter no more than 512 characters."},
  };
  // A new dialog for each case keeps the other fields at their valid defaults, so the message can
  // come only from the field under test.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " '" << (c.text ? c.text : "long") << "'");
    CTrimeshParams dialog;
    dialog.m_EnableVorlaMap = TRUE;  // the displacement edit is in its group
    int afterOK = 0;
    const INT_PTR result = Run(dialog, [&](CDialog& d) {
      // Typing is cut at the edit's limit; a preset name can still be longer.
      if (c.text) d.UserTypes(c.id, c.text);
      else d.SetDlgItemText(c.id, std::string(513, 'n').c_str());
      d.UserClicks(IDOK);
      // Read straight after the click, while the dialog is still running: -1 means that no result
      // has been set. DoModal's own return value comes later and shows a dialog left open as
      // IDCANCEL.
      afterOK = d.m_nModalResult;
    });
    if (c.message) {
      EXPECT_EQ(afterOK, -1);       // still open
      EXPECT_EQ(result, IDCANCEL);  // the driver left it open: cancelled
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(messages.empty()) << messages;
    }
  }
}

// The file edit rewrites its own text on each change. That must not run the validation of the
// whole dialog, or the bad resolution would interrupt the typing and bring up a message per
// character.
TEST_F(MeshProperties, TypingIntoAFileEditKeepsEveryCharacterWhileAnotherFieldIsInvalid) {
  CTrimeshParams dialog;
  const INT_PTR result = Run(dialog, [](CDialog& d) {
    d.UserTypes(P::IDC_RESOLUTION, "3");  // not valid yet
    const std::string typed = "C:\\Maps\\Rock.JPG";
    // UserTypes replaces the whole text, so growing prefixes imitate typing one key at a time. At
    // n = 4 the edit is given "C:\M" and has to show "c:\m".
    for (size_t n = 1; n <= typed.size(); ++n) {
      d.UserTypes(P::IDC_BASE_LIGHT, typed.substr(0, n).c_str());
      std::string lower = typed.substr(0, n);
      // The cast matters because tolower is undefined for negative values, which a plain char can
      // hold.
      for (char& ch : lower) ch = char(std::tolower((unsigned char)ch));
      ASSERT_EQ(d.GetDlgItemText(P::IDC_BASE_LIGHT), lower);
    }
    // The other field keeps what was typed there; nothing was reported yet.
    EXPECT_EQ(d.GetDlgItemText(P::IDC_RESOLUTION), "3");
    d.UserClicks(IDOK);
    // The refused OK leaves the same dialog open, so the driver can correct the field and confirm
    // again.
    EXPECT_EQ(d.m_nModalResult, -1);
    d.UserTypes(P::IDC_RESOLUTION, "300");
    d.UserClicks(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_BaseLight, "c:\\maps\\rock.jpg");
  EXPECT_EQ(dialog.m_Resolution, 300u);
  // One message, from the OK that found the resolution out of range.
  const size_t first = messages.find("Please enter an integer between 4 and 1024.");
  // The second search starts one character further on, so it finds another message and not the
  // same one again.
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(messages.find("Please enter", first + 1), std::string::npos) << messages;
}

// The folder is removed only where it ends at a path separator. "Vorla3DX" begins with the same
// letters as "Vorla3D" but is a different folder, so that path stays whole. Both kinds of path
// come back in lower case.
TEST_F(MeshProperties, BrowsedFilesBelowTheUserFolderBecomeRelative) {
  const struct {
    int button, edit;
    const char* chosen;
    const char* shown;
  } cases[] = {
      {P::IDC_BROWSE_BASE_LIGHT, P::IDC_BASE_LIGHT, "/home/artist/Documents/Vorla3D/Maps/Rock.JPG", "maps/rock.jpg"},
      {P::IDC_BROWSE_HIGHLIGHT, P::IDC_HIGHLIGHT, "/srv/Textures/Shine.png", "/srv/textures/shine.png"},
      {P::IDC_BROWSE_DETAIL_MAP, P::IDC_DETAIL_MAP, "/home/artist/Documents/Vorla3D/d.bmp", "d.bmp"},
      {P::IDC_BROWSE_IMAGE_MAP, P::IDC_IMAGE_MAP, "/home/artist/Documents/Vorla3DX/i.tga", "/home/artist/documents/vorla3dx/i.tga"},
      {P::IDC_BROWSE_BUMP_MAP, P::IDC_BUMP_MAP, "/home/artist/Documents/Vorla3D/Bump/B.dds", "bump/b.dds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    CTrimeshParams dialog;
    dialog.m_EnableVorlaMap = TRUE;
    // The answer must be waiting before the click, because the file dialog opens and returns
    // within it.
    CFileDialog::QueueAnswer(c.chosen);
    const INT_PTR result = Run(dialog, [&](CDialog& d) {
      d.UserClicks(c.button);
      EXPECT_EQ(d.GetDlgItemText(c.edit), c.shown);
      d.UserClicks(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    const CString* members[] = {&dialog.m_BaseLight, &dialog.m_Highlight, &dialog.m_DetailMap, &dialog.m_ImageMap,
                                &dialog.m_BumpMap};
    bool found = false;
    // A match in any of the five members is enough here; the driver has already checked that the
    // button filled the edit paired with it.
    for (const CString* m : members) found = found || *m == c.shown;
    EXPECT_TRUE(found);
  }

  // The detail-map group's own browse button, once the group is enabled.
  CTrimeshParams dialog;
  CFileDialog::QueueAnswer("/home/artist/Documents/Vorla3D/Maps/Detail.JPG");
  Run(dialog, [](CDialog& d) {
    // The group is disabled by default, so this click has to come before the browse button is
    // used. It is also what makes m_EnableVorlaMap TRUE at the end.
    d.UserClicks(P::IDC_ENABLE_VORLA_MAP);
    d.UserClicks(P::IDC_BROWSE_VORLA_MAP);
    d.UserClicks(IDOK);
  });
  EXPECT_EQ(dialog.m_VorlaMap, "maps/detail.jpg");
  EXPECT_EQ(dialog.m_EnableVorlaMap, TRUE);
}

// A browsed path reaches its member before OK is pressed, so Cancel has to put the old values back
// and cannot simply skip the final transfer.
TEST_F(MeshProperties, CancelRestoresWhatBrowsingAndTypingChanged) {
  CTrimeshParams dialog;
  dialog.m_BaseLight = "lights/old.jpg";
  dialog.m_Resolution = 48;
  dialog.m_Fog = TRUE;
  CFileDialog::QueueAnswer("/home/artist/Documents/Vorla3D/Maps/New.jpg");
  const INT_PTR result = Run(dialog, [](CDialog& d) {
    d.UserClicks(P::IDC_BROWSE_BASE_LIGHT);
    EXPECT_EQ(d.GetDlgItemText(P::IDC_BASE_LIGHT), "maps/new.jpg");
    d.UserTypes(P::IDC_BUMP_MAP, "Bumpy.bmp");
    d.UserTypes(P::IDC_RESOLUTION, "256");
    d.UserClicks(P::IDC_FOG);
    d.UserClicks(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.m_BaseLight, "lights/old.jpg");
  EXPECT_EQ(dialog.m_BumpMap, "");
  EXPECT_EQ(dialog.m_Resolution, 48u);
  EXPECT_EQ(dialog.m_Fog, TRUE);

  // A cancelled file dialog changes nothing.
  Run(dialog, [](CDialog& d) {
    // The queued answer was used up in the first run, so this file dialog returns as cancelled.
    d.UserClicks(P::IDC_BROWSE_BASE_LIGHT);
    EXPECT_EQ(d.GetDlgItemText(P::IDC_BASE_LIGHT), "lights/old.jpg");
    d.UserClicks(IDOK);
  });
  EXPECT_EQ(dialog.m_BaseLight, "lights/old.jpg");
}

TEST_F(MeshProperties, TheDetailMapGroupFollowsItsCheckBox) {
  // The smoothing label follows the check box although the smoothing edit itself stays enabled,
  // which is why the two are in different lists.
  const int group[] = {P::IDC_BROWSE_VORLA_MAP, P::IDC_INFLATE,          P::IDC_DISPLACEMENT,
                       P::IDC_VORLA_MAP,        P::IDC_DISPLACEMENT_LABEL, P::IDC_SMOOTHING_LABEL};
  const int others[] = {P::IDC_SMOOTHING, P::IDC_NAME, P::IDC_BROWSE_BASE_LIGHT, P::IDC_FOG};
  // Both starting states are run, so the enabling done at opening and the enabling done by the
  // click are each checked in both directions.
  for (BOOL enabledAtOpening : {FALSE, TRUE}) {
    SCOPED_TRACE(enabledAtOpening);
    CTrimeshParams dialog;
    dialog.m_EnableVorlaMap = enabledAtOpening;
    Run(dialog, [&](CDialog& d) {
      for (int id : group) EXPECT_EQ(d.GetDlgItem(id)->IsWindowEnabled(), enabledAtOpening) << id;
      for (int id : others) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
      d.UserClicks(P::IDC_ENABLE_VORLA_MAP);
      for (int id : group) EXPECT_EQ(d.GetDlgItem(id)->IsWindowEnabled(), !enabledAtOpening) << id;
      for (int id : others) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
      d.UserClicks(IDOK);
    });
    EXPECT_EQ(dialog.m_EnableVorlaMap, !enabledAtOpening);
  }
}
