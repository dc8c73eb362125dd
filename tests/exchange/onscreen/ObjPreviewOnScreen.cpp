// The OBJ preview batch on a virtual X display: files copied to the desktop
// clipboard as a "text/uri-list" are imported under their file names.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "platform/win32/ToolkitWindows.h"

namespace {

// GTK fetches the text when something pastes, not when the clipboard is claimed, so the string
// lives at namespace scope and outlasts the test body.
std::string g_uris;

// GTK calls this to serve a paste. The 8 is the number of bits per unit and marks the data as a
// byte string, whose length is passed separately.
void GiveUris(GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
  gtk_selection_data_set(data, gdk_atom_intern_static_string("text/uri-list"), 8,
                         reinterpret_cast<const guchar*>(g_uris.data()), gint(g_uris.size()));
}

TEST(ObjPreviewOnScreen, CopiedFilesAreImportedUnderTheirNames) {
  ASSERT_TRUE(ToolkitWindowsAvailable()) << "no display";
  const std::string dir = ::testing::TempDir() + "vorla_preview_onscreen/";
  std::filesystem::create_directories(dir);
  for (const char* name : {"Chair.OBJ", "table.obj", "\xC3\xA9t\xC3\xA9.obj"})
    std::ofstream(dir + name) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  gchar* chair = g_filename_to_uri((dir + "Chair.OBJ").c_str(), nullptr, nullptr);
  gchar* table = g_filename_to_uri((dir + "table.obj").c_str(), nullptr, nullptr);
  // The non-ASCII letters are percent-encoded in the URI, so the expected name comes back only if
  // the importer decodes them.
  gchar* summer = g_filename_to_uri((dir + "\xC3\xA9t\xC3\xA9.obj").c_str(), nullptr, nullptr);
  // One URI per line, each ended by CR LF. The text is copied here, so the GLib strings can be
  // freed straight after.
  g_uris = std::string(chair) + "\r\n" + table + "\r\n" + summer + "\r\n";
  g_free(chair), g_free(table), g_free(summer);
  static const GtkTargetEntry target = {const_cast<gchar*>("text/uri-list"), 0, 0};
  ASSERT_TRUE(gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &target, 1, GiveUris, nullptr,
                                          nullptr));

  CSMessageRouter router;
  CUndoManager undo;
  CScene scene;
  scene.Register();
  undo.Register();
  CMisc misc;
  router.Execute("!Misc:Iso:OBJPreview");
  std::vector<std::string> names;
  for (CEditItem* item : scene.items) names.push_back(item->properties.name);
  // The upper-case extension is dropped from the name while the lower-case one stays, and the
  // items keep the order of the list.
  EXPECT_EQ(names, (std::vector<std::string>{"Chair", "table.obj", "\xC3\xA9t\xC3\xA9.obj"}));
  scene.DeleteAllItems();
  std::filesystem::remove_all(dir);
}

}  // namespace
