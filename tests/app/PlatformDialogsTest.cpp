#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"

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
  ASSERT_TRUE(IsNonInteractive());
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBox(nullptr, "Do you wish to save changes before exit?", "Vorla 3D", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(AfxMessageBox("Solid too Complex", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Do you wish to save changes before exit?"), std::string::npos);
  EXPECT_NE(err.find("Solid too Complex"), std::string::npos);
}

TEST(FileDialogStandIn, ParsesTheFilterText) {
  const auto filters = CFileDialog::ParseFilter("TXT (*.txt) |*.txt|All Files (*.*) |*.*||");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "TXT (*.txt)");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.txt"});
  EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*.*"});
  const auto images = CFileDialog::ParseFilter("Images|*.jpg;*.bmp; *.png|");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].patterns, (std::vector<std::string>{"*.jpg", "*.bmp", "*.png"}));
  EXPECT_TRUE(CFileDialog::ParseFilter(nullptr).empty());
  EXPECT_TRUE(CFileDialog::ParseFilter("Dangling name only").empty());
}

TEST(FileDialogStandIn, DefaultExtension) {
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
  CFileDialog::ClearQueuedAnswers();
  CFileDialog::QueueAnswer("/tmp/first.txt");
  CFileDialog::QueueAnswer("/tmp/dir/second");
  CFileDialog open(TRUE, "txt", "./scripts/script.txt", OFN_HIDEREADONLY, "TXT (*.txt) |*.txt||");
  ASSERT_EQ(open.DoModal(), IDOK);
  EXPECT_EQ(open.GetPathName(), "/tmp/first.txt");
  EXPECT_EQ(open.GetFileName(), "first.txt");
  EXPECT_EQ(open.GetFileExt(), "txt");
  CFileDialog save(FALSE, "vrl");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), "/tmp/dir/second.vrl");
  EXPECT_EQ(save.GetFileName(), "second.vrl");
  testing::internal::CaptureStderr();
  CFileDialog none(TRUE);
  EXPECT_EQ(none.DoModal(), IDCANCEL);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(none.GetPathName(), "");
}
