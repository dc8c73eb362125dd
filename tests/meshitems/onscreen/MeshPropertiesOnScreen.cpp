// "Mesh Properties" shown through GTK on a virtual X display (xvfb-run):
// the test acts on the widgets themselves, as a user's typing and clicks
// reach them, from timers inside the dialog's modal loop.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "meshitems/CTrimeshParams.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CRecentPaths.h"
#include "OnScreenDialog.h"

namespace {

using P = CTrimeshParams;

// Reads the GTK entry itself, so a check fails if the dialog's text and the visible widget differ.
// The returned string is a copy, as GTK keeps ownership of its buffer.
std::string EntryText(CDialog& d, int id) { return gtk_entry_get_text(GTK_ENTRY(Widget(d, id))); }

class MeshPropertiesOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // With this variable set the dialog would answer without showing any widgets. Without a
    // display the test is skipped, not failed.
    unsetenv("VORLA_NONINTERACTIVE");
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    SetUserDataFolder("/home/artist/Documents/Vorla3D");
  }
};

}  // namespace

TEST_F(MeshPropertiesOnScreen, TypingClickingAndOK) {
  CTrimeshParams dialog;
  dialog.m_Name = "Rock";
  const INT_PTR result = RunOnScreen(dialog, [](CTrimeshParams& d) {
    // A failed assertion here leaves only the driver, not the test; the checks after RunOnScreen
    // still run.
    ASSERT_NE(Widget(d, P::IDC_NAME), nullptr);
    EXPECT_EQ(EntryText(d, P::IDC_NAME), "Rock");
    EXPECT_EQ(EntryText(d, P::IDC_RESOLUTION), "32");
    EXPECT_EQ(gtk_entry_get_max_length(GTK_ENTRY(Widget(d, P::IDC_BASE_LIGHT))), 512);
    // The detail-map group starts disabled.
    EXPECT_FALSE(gtk_widget_get_sensitive(Widget(d, P::IDC_DISPLACEMENT)));
    EXPECT_TRUE(gtk_widget_get_sensitive(Widget(d, P::IDC_SMOOTHING)));
    gtk_button_clicked(GTK_BUTTON(Widget(d, P::IDC_ENABLE_VORLA_MAP)));
    EXPECT_TRUE(gtk_widget_get_sensitive(Widget(d, P::IDC_DISPLACEMENT)));

    // An invalid resolution does not cost the file edit its characters.
    gtk_entry_set_text(GTK_ENTRY(Widget(d, P::IDC_RESOLUTION)), "3");
    // Setting the text fires the entry's change signal, and the dialog then replaces the text. The
    // folder is recognised in spite of the capitals in "/Home/Artist", leaving "maps/a.jpg".
    gtk_entry_set_text(GTK_ENTRY(Widget(d, P::IDC_BASE_LIGHT)), "/Home/Artist/Documents/Vorla3D/Maps/A.JPG");
    EXPECT_EQ(EntryText(d, P::IDC_BASE_LIGHT), "maps/a.jpg");
    EXPECT_EQ(EntryText(d, P::IDC_RESOLUTION), "3");

    // File dialogs are answered from the queue on screen too, so no second window has to be
    // operated.
    CFileDialog::QueueAnswer("/srv/Light.png");
    gtk_button_clicked(GTK_BUTTON(Widget(d, P::IDC_BROWSE_HIGHLIGHT)));
    EXPECT_EQ(EntryText(d, P::IDC_HIGHLIGHT), "/srv/light.png");

    gtk_entry_set_text(GTK_ENTRY(Widget(d, P::IDC_RESOLUTION)), "300");
    // This edit was enabled by the earlier click on the check box. -2.5 has an exact float form,
    // so the result can be compared with plain equality.
    gtk_entry_set_text(GTK_ENTRY(Widget(d, P::IDC_DISPLACEMENT)), "-2.5");
    gtk_button_clicked(GTK_BUTTON(Widget(d, P::IDC_FOG)));
    gtk_button_clicked(GTK_BUTTON(Widget(d, IDOK)));
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_Resolution, 300u);
  EXPECT_EQ(dialog.m_Displacement, -2.5f);
  EXPECT_EQ(dialog.m_BaseLight, "maps/a.jpg");
  EXPECT_EQ(dialog.m_Highlight, "/srv/light.png");
  EXPECT_EQ(dialog.m_Fog, TRUE);
  EXPECT_EQ(dialog.m_EnableVorlaMap, TRUE);
  EXPECT_EQ(dialog.m_Name, "Rock");
}

// Closing the window has to take the same path as Cancel, including the restoring of members.
TEST_F(MeshPropertiesOnScreen, ClosingTheWindowCancelsAndRestores) {
  CTrimeshParams dialog;
  dialog.m_BaseLight = "lights/old.jpg";
  const INT_PTR result = RunOnScreen(dialog, [](CTrimeshParams& d) {
    CFileDialog::QueueAnswer("/home/artist/Documents/Vorla3D/New.jpg");
    gtk_button_clicked(GTK_BUTTON(Widget(d, P::IDC_BROWSE_BASE_LIGHT)));
    EXPECT_EQ(EntryText(d, P::IDC_BASE_LIGHT), "new.jpg");
    // The member already holds the browsed path while the dialog is open, so there is something to
    // restore.
    EXPECT_EQ(d.m_BaseLight, "new.jpg");
    // Any control leads to the top-level window; the request acts like the close button in its
    // title bar.
    gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(Widget(d, P::IDC_NAME))));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.m_BaseLight, "lights/old.jpg");
  EXPECT_FALSE(dialog.IsOpen());
}
