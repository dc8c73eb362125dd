/*
 * Exercises the message box and file dialog replacements in two ways: through helpers that turn a
 * box type, filter text or path into a result, and by opening boxes and dialogs where nobody can
 * answer. The process environment decides the answer: with VORLA_NONINTERACTIVE set a box returns
 * its default button, while a named but unreachable display yields Cancel or No. Those variables
 * outlive a test, so the tests that open something set up the state they need first. Queued file
 * dialog answers are likewise shared by all dialog objects.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"

// Compares with literal numbers, so renumbering a constant fails here. A box type is built by OR,
// which needs the button set, icon and default button to occupy separate bits: 3 | 0x30 | 0x100
// gives 0x133.
TEST(MessageBoxStandIn, DocumentedValues) {
  EXPECT_EQ(MB_OK, 0u);
  EXPECT_EQ(MB_YESNOCANCEL, 3u);
  EXPECT_EQ(MB_YESNO, 4u);
  EXPECT_EQ(MB_ICONEXCLAMATION, 0x30u);
  EXPECT_EQ(MB_DEFBUTTON2, 0x100u);
  EXPECT_EQ(IDOK, 1);
  EXPECT_EQ(IDCANCEL, 2);
  EXPECT_EQ(IDYES, 6);
  EXPECT_EQ(IDNO, 7);
}

TEST(MessageBoxStandIn, DefaultAnswers) {
  // The button set and the MB_DEFBUTTON bits together pick the answer, and icon bits must not
  // disturb it: MB_YESNO with MB_DEFBUTTON2 and a question icon still gives No, the second button.
  const std::pair<UINT, int> cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& [type, answer] : cases) EXPECT_EQ(MessageBoxDefaultAnswer(type), answer) << type;
}

TEST(MessageBoxStandIn, NonInteractiveBoxesPrintAndAnswerAtOnce) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  // Stops here if the variable is not honoured, since the boxes below could otherwise open and
  // wait for a person.
  ASSERT_TRUE(IsNonInteractive());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "Do you wish to save changes before exit?", "Vorla 3D", MB_YESNOCANCEL), IDYES);
  // Cancel is the second button, so this answer shows that the default bits are followed and not
  // simply the first button.
  EXPECT_EQ(AfxMessageBox("Solid too Complex", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Do you wish to save changes before exit?"), std::string::npos);
  EXPECT_NE(err.find("Solid too Complex"), std::string::npos);
}

TEST(FileDialogStandIn, ParsesTheFilterText) {
  // Names and patterns alternate between bars, and a doubled bar ends the list. The blank before a
  // bar is trimmed from the name.
  const auto filters = CFileDialog::ParseFilter("TXT (*.txt) |*.txt|All Files (*.*) |*.*||");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "TXT (*.txt)");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.txt"});
  EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*.*"});
  // One pattern field can hold several patterns split at semicolons, with blanks around them
  // dropped; a single closing bar is enough.
  const auto images = CFileDialog::ParseFilter("Images|*.jpg;*.bmp; *.png|");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].patterns, (std::vector<std::string>{"*.jpg", "*.bmp", "*.png"}));
  EXPECT_TRUE(CFileDialog::ParseFilter(nullptr).empty());
  // A name without a pattern after it yields no filter, the same empty result as null.
  EXPECT_TRUE(CFileDialog::ParseFilter("Dangling name only").empty());
}

TEST(FileDialogStandIn, DefaultExtension) {
  // Adds the extension only when the last path component has none: the dot in "b.d" does not
  // count, and "model.vrl" keeps its own. An empty extension or an empty path changes nothing.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/a/b/script", "txt", "/a/b/script.txt"},
      {"/a/b/script.txt", "txt", "/a/b/script.txt"},
      {"/a/b.d/script", "txt", "/a/b.d/script.txt"},
      {"/a/b/model.vrl", "txt", "/a/b/model.vrl"},
      {"/a/b/script", "", "/a/b/script"},
      {"", "txt", ""},
  };
  for (const auto& [path, ext, expected] : cases) EXPECT_EQ(CFileDialog::WithDefaultExt(path, ext), expected);
}

TEST(FileDialogStandIn, QueuedAnswersThenCancel) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  // The queue belongs to the class, so answers left by an earlier dialog would be taken before
  // these two.
  CFileDialog::ClearQueuedAnswers();
  CFileDialog::QueueAnswer("/tmp/first.txt");
  CFileDialog::QueueAnswer("/tmp/dir/second");
  CFileDialog open(TRUE, "txt", "./scripts/script.txt", OFN_HIDEREADONLY, "TXT (*.txt) |*.txt||");
  ASSERT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathName(), "/tmp/first.txt");
  EXPECT_EQ(open.GetFileName(), "first.txt");
  EXPECT_EQ(open.GetFileExt(), "txt");
  // Takes the second queued answer, which has no extension, so the dialog's default turns "second"
  // into "second.vrl" in both the path and the file name.
  CFileDialog save(FALSE, "vrl");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "/tmp/dir/second.vrl");
  EXPECT_EQ(save.GetFileName(), "second.vrl");
  testing::internal::CaptureStderr();
  // Both answers are used up, so this dialog cancels and leaves its path empty.
  CFileDialog none(TRUE);
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(none.GetPathName(), "");
}

// Where nobody can be asked, no question is answered with what throws work away.
TEST(MessageBoxStandIn, SafeAnswers) {
  // Cancel is preferred, then No, whatever the default button is: MB_YESNOCANCEL gives Yes as its
  // default answer but Cancel here.
  const std::pair<UINT, int> cases[] = {
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON1, IDCANCEL},
      {MB_YESNO, IDNO},
      {MB_OKCANCEL, IDCANCEL},
      {MB_RETRYCANCEL, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCANCEL},
      {MB_OK, IDOK},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},  // neither No nor Cancel: the default
  };
  for (const auto& [type, answer] : cases) EXPECT_EQ(MessageBoxSafeAnswer(type), answer) << type;
}

// A display is named but cannot be reached: the box is not shown, the
// question goes to standard error and takes the safe answer, never Yes.
TEST(MessageBoxStandIn, ABoxThatCannotBeShownAnswersCancelOrNo) {
  // Earlier tests in the same process may have set the first variable, and a reachable Wayland
  // display could let a real box open.
  unsetenv("VORLA_NONINTERACTIVE");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":4093", 1);
  // Naming a display is enough to count as interactive. Otherwise the default answer would apply,
  // and MB_YESNO would return Yes.
  ASSERT_FALSE(IsNonInteractive());
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox("Clear current model and start with an empty scene?", MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("Do you wish to save changes before exit?", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Clear current model"), std::string::npos) << err;
  EXPECT_NE(err.find("answered No"), std::string::npos) << err;
  EXPECT_NE(err.find("answered Cancel"), std::string::npos) << err;
}

TEST(FileDialogStandIn, NamesAndTypes) {
  // Unlike WithDefaultExt, this replaces an existing extension, and only the last one:
  // "scene.tar.vrl" becomes "scene.tar.obj".
  const std::tuple<const char*, const char*, const char*> renames[] = {
      {"/a/b/scene.vrl", "obj", "/a/b/scene.obj"},
      {"./objects/default.vrl", "x", "./objects/default.x"},
      {"scene", "obj", "scene.obj"},
      {"/a.d/scene", "x", "/a.d/scene.x"},
      {"scene.tar.vrl", "obj", "scene.tar.obj"},
      {"scene.vrl", "", "scene.vrl"},
  };
  for (const auto& [name, ext, expected] : renames) EXPECT_EQ(CFileDialog::WithExtension(name, ext), expected);
  // Only literal text after the dot counts as an extension, with its case kept; a wildcard there
  // gives an empty string.
  const std::pair<const char*, const char*> extensions[] = {
      {"*.obj", "obj"}, {"*.VRL", "VRL"}, {"*.*", ""}, {"*", ""}, {"scene.*", ""}, {"*.b?p", ""},
  };
  for (const auto& [pattern, ext] : extensions) EXPECT_EQ(CFileDialog::PatternExtension(pattern), ext) << pattern;
}

// GTK's filters match case exactly; the dialog's patterns take any case.
TEST(FileDialogStandIn, PatternsMatchNamesInAnyCase) {
  // "*.*" has to list "README" too, although a plain glob would demand a dot in the name.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*.VRL", "scene.vrl", true},  {"*.VRL", "Scene.VRL", true}, {"*.vrl", "SCENE.Vrl", true},
      {"*.vrl", "scene.obj", false}, {"*.vrl", "scene.vrl.bak", false}, {"*.*", "README", true},
      {"*.*", "a.b", true},
  };
  for (const auto& [pattern, name, listed] : cases) {
    GtkFileFilter* filter = gtk_file_filter_new();
    // A new filter starts with a floating reference; sinking it makes the test the owner, and the
    // unref below then frees it.
    g_object_ref_sink(filter);
    gtk_file_filter_add_pattern(filter, CFileDialog::CaseFreePattern(pattern).c_str());
    GtkFileFilterInfo info{};
    // GTK reads only the fields flagged here as filled in.
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
    info.display_name = name;
    info.filename = name;
    EXPECT_EQ(gtk_file_filter_filter(filter, &info) != FALSE, listed) << pattern << " " << name;
    g_object_unref(filter);
  }
}
