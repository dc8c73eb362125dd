// Image inflation through the program's wiring: the "Inflate Image" dialog
// (its defaults, its radio group and the values it refuses), the job on the
// progress dialog's worker, the mesh it imports through a private temporary
// file, cancelling, and unreadable pictures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <filesystem>

#include "app/CUPDialog.h"
#include "foundation/CImageRGB.h"
#include "meshitems/CEditQuad.h"
#include "panels/AppCommands.h"
#include "panels/WidgetFactory.h"
#include "procedural/CMetaMergeDialog.h"
#include "procedural/CSInflateRadioControl.h"
#include "platform/mfc/CFileDialog.h"
#include "procedural/CDialogInflate.h"
#include "procedural/ImageInflation.h"
#include "tests/exchange/MiscTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Temporary mesh folders of this program that are lying about.
int TempFolders() {
  // Counts names that begin with the prefix. The temporary directory is shared, so callers compare
  // two counts instead of expecting zero.
  int n = 0;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    n += entry.path().filename().string().rfind("vorla-mesh-", 0) == 0;
  return n;
}

// The dialog object outlives a single test, so the fixture copies its settings first and puts them
// back at the end, together with emptying the queues of scripted answers. Tests can therefore
// change settings freely.
class Inflation : public MiscFixture {
 protected:
  Inflation() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    CEditQuad::RegisterItemClasses();
    // The process id and the test name together keep the folders of tests apart, even when several
    // test processes run at once.
    dir = fs::temp_directory_path() / ("vorla_inflate_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // Copies only the InflateSettings part of the dialog, not the dialog itself.
    saved = GetInflateDialog();
  }
  ~Inflation() override {
    static_cast<InflateSettings&>(GetInflateDialog()) = saved;
    // A driver or file answer that a failed test left unused would otherwise be taken by the next
    // test that opens a dialog.
    CDialog::ClearQueuedDrivers();
    CFileDialog::ClearQueuedAnswers();
    fs::remove_all(dir);
  }
  // A grey picture: a light disc of the radius on black.
  std::string Picture(int size, float radius, BYTE light = 255) {
    CImageRGB image;
    image.Resize(size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Measures from pixel centres, so the disc is symmetric: with size 32, x = 0 gives -15.5
        // and x = 31 gives 15.5.
        const float dx = x - size / 2.f + 0.5f, dy = y - size / 2.f + 0.5f;
        const BYTE v = dx * dx + dy * dy <= radius * radius ? light : 0;
        BYTE* p = image.PixelAt(x, y);
        p[0] = p[1] = p[2] = v;
      }
    const std::string path = (dir / "disc.bmp").string();
    EXPECT_TRUE(image.SaveBmp(path.c_str()));
    return path;
  }
  // The index must be below the number of scene items, because the iterator is advanced without a
  // check. Tests assert the item count first. The result may be null when the item is not a quad.
  CEditQuad* Quad(size_t i) {
    auto it = scene.items.begin();
    std::advance(it, static_cast<long>(i));
    return (*it)->AsQuad();
  }
  fs::path dir;
  InflateSettings saved;
};

TEST_F(Inflation, ReliefFollowsTheIntensityAndLeavesNoFileBehind) {
  CDialogInflate& settings = GetInflateDialog();
  settings.imagePath = Picture(32, 8);
  settings.inflationMode = 0;
  settings.meshScaleZ = 0.5f;
  settings.mirror = 0;
  // Taken before the run, so that folders left by other runs do not count against this one.
  const int before = TempFolders();
  EXPECT_EQ(RunImageInflation(), 0);
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* quad = Quad(0);
  ASSERT_NE(quad, nullptr);
  EXPECT_TRUE(scene.selection.Items().empty());
  const QuadMesh& mesh = *quad->GetQuadMesh();
  // Starts at 0, so the check below passes only if some point really lies at negative z, near -0.5
  // for full white at scale 0.5.
  float lowest = 0;
  for (int i = 0; i < mesh.m_Points.GetSize(); ++i) lowest = std::min(lowest, mesh.m_Points[i].pos.z);
  // White stands at mesh scale Z (the import turns z round).
  EXPECT_NEAR(lowest, -0.5f, 0.01f);
  // The intermediate mesh must appear neither beside the picture nor in the working directory; the
  // loop below then allows nothing but the picture itself in the test folder.
  EXPECT_FALSE(fs::exists(dir / "disc_Temp.obj"));
  EXPECT_FALSE(fs::exists("disc_Temp.obj"));
  EXPECT_EQ(TempFolders(), before);
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().filename(), "disc.bmp");
}

TEST_F(Inflation, AnAllBlackPictureGivesNoItem) {
  // A light value of 0 paints the disc as black as its background, so no pixel stands out.
  GetInflateDialog().imagePath = Picture(16, 4, 0);
  GetInflateDialog().inflationMode = 0;
  testing::internal::CaptureStderr();
  RunImageInflation();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no surface to inflate"), std::string::npos) << err;
  EXPECT_TRUE(scene.items.empty());
}

TEST_F(Inflation, AnUnreadablePictureSaysSoAndAddsNothing) {
  // Neither named file is ever created in the test folder, so each path ends in the same message
  // and status -1.
  for (const std::string& path : {(dir / "missing.bmp").string(), std::string(""), (dir / "x.png").string()}) {
    GetInflateDialog().imagePath = path;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunImageInflation(), -1) << path;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not be read"), std::string::npos) << err;
    // The specific message must stand alone, without the general inflation error as well.
    EXPECT_EQ(err.find("Error while Inflating"), std::string::npos) << err;
    EXPECT_TRUE(scene.items.empty());
  }
}

TEST_F(Inflation, APictureBeyondTheLimitSaysSoAndAddsNothing) {
  // The picture is readable but 2049 pixels a side, so the message must speak of its size.
  GetInflateDialog().imagePath = Picture(2049, 10);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunImageInflation(), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("too large"), std::string::npos) << err;
  EXPECT_TRUE(scene.items.empty());
}

TEST_F(Inflation, AutoModeGrowsATwoSidedBody) {
  CDialogInflate& settings = GetInflateDialog();
  settings.imagePath = Picture(48, 16);
  settings.inflationMode = 1;
  settings.quality = 20;
  settings.quadSize = 3;
  ASSERT_EQ(RunImageInflation(), 0);
  ASSERT_EQ(scene.items.size(), 1u);
  const QuadMesh& mesh = *Quad(0)->GetQuadMesh();
  // Both bounds start at 0, so each check needs points on its own side of the plane. The last one
  // asks that front and back reach equally far, within 0.001.
  float lo = 0, hi = 0;
  for (int i = 0; i < mesh.m_Points.GetSize(); ++i) {
    lo = std::min(lo, mesh.m_Points[i].pos.z);
    hi = std::max(hi, mesh.m_Points[i].pos.z);
  }
  EXPECT_LT(lo, -0.05f);
  EXPECT_GT(hi, 0.05f);
  EXPECT_NEAR(hi, -lo, 1e-3);
}

// A cancel has two outcomes. Pressed at once, the job returns status 1 and adds nothing; pressed
// during the iterations, it returns 0 and still imports one mesh from the heights reached so far.
// The large picture and high quality give the job enough work for the press to land while it runs.
TEST_F(Inflation, CancellingBeforeTheHeightsMakesNoMeshAndAfterMeshesTheHeightsReached) {
  CDialogInflate& settings = GetInflateDialog();
  settings.imagePath = Picture(256, 100);
  settings.inflationMode = 1;
  settings.smooth = 1;
  settings.quality = 4000;
  struct Row {
    bool duringIterations;
    int status;
    size_t items;
  };
  for (const Row& row : {Row{false, 1, 0}, Row{true, 0, 1}}) {
    // Clears the item of the previous row, so that the count below belongs to this run alone.
    scene.DeleteAllItems();
    CSmoothInflator job;
    // The user presses Cancel on the dialog on screen while the job runs:
    // at once, or once its iterations have begun.
    std::atomic<bool> pressed{false}, done{false};
    // The loop ends on a press or on the end of the job, so the join below returns even if no
    // dialog ever shows up.
    std::thread user([&] {
      while (!pressed && !done) {
        // Active gives null while no dialog is up. The second row also waits for status 0, the
        // sign that the iterations have begun.
        if (CUPDialog* dialog = CUPDialog::Active(); dialog && (!row.duringIterations || job.GetStatus() == 0)) {
          dialog->PostAbort();
          pressed = true;
        }
        std::this_thread::yield();
      }
    });
    EXPECT_EQ(job.Inflate(), row.status) << row.duringIterations;
    // Must be set before the join, or a thread that never found its moment to press would spin
    // forever.
    done = true;
    user.join();
    // Shows that the outcome came from a cancel and not from a job that finished first.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(scene.items.size(), row.items) << row.duringIterations;
  }
}

// A size that gives too many samples is doubled until it fits: 0.4 becomes 0.8 in one step, and
// 0.0001 becomes 0.8192 after thirteen. Sizes that fit, such as 0.5 on 64 pixels, stay as asked.
// Zero and NaN, which doubling could never repair, become 1.
TEST(InflationSamples, TheQuadSizeGrowsUntilTheSamplesFit) {
  struct Row {
    int width, height;
    float asked, expected;
  } rows[] = {{64, 64, 4, 4},           {64, 64, 0.0001f, 0.8192f}, {64, 64, 0.5f, 0.5f},
              {64, 64, 0.4f, 0.8f},     {2048, 2048, 1, 1},         {2048, 2048, 0.9f, 1.8f},
              {1, 1, 0, 1},             {16, 16, std::nanf(""), 1}};
  for (const Row& r : rows) {
    const float q = InflateQuadSize(r.width, r.height, r.asked);
    EXPECT_FLOAT_EQ(q, r.expected) << r.width << " " << r.asked;
    // A side of n steps has n + 1 samples, hence the added one: 64 pixels at size 0.5 make 129 a
    // side, 16641 in all.
    EXPECT_LE((r.width / q + 1.0) * (r.height / q + 1.0), (double)kMaxInflateSamples);
  }
}

TEST_F(Inflation, ATinyQuadSizeIsCoarsenedWithAMessageAndStillMakesTheItem) {
  CDialogInflate& settings = GetInflateDialog();
  settings.imagePath = Picture(16, 1.5f);
  settings.inflationMode = 0;
  settings.mirror = 0;
  settings.quadSize = 0.0001f;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunImageInflation(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("too Complex"), std::string::npos) << err;
  ASSERT_EQ(scene.items.size(), 1u);
  // The picture's 16 pixels across became at most two samples a pixel
  // across: the mesh follows the picture, not the largest one taken.
  const int points = Quad(0)->GetQuadMesh()->m_Points.GetSize();
  EXPECT_GT(points, 0);
  // Two samples a pixel over 16 pixels, plus the closing one, make 33 a side.
  EXPECT_LE(points, 33 * 33);
  settings.quadSize = 4;
}

// A key picture of another size than the picture is scaled onto it: the
// normals painted along the outline come from the key's matching side.
TEST_F(Inflation, AKeyPictureOfAnotherSizeIsScaledOntoThePicture) {
  CDialogInflate& settings = GetInflateDialog();
  settings.imagePath = Picture(32, 10);
  settings.inflationMode = 1;
  settings.smooth = 1;
  settings.quality = 2;
  // One key is smaller than the 32 pixel picture and one larger, so scaling is tried in both
  // directions.
  for (int size : {8, 96}) {
    CImageRGB key;
    key.Resize(size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        BYTE* p = key.PixelAt(x, y);
        // Left half: normal towards -x (red byte 0); right half towards +x.
        p[0] = x < size / 2 ? 0 : 255, p[1] = 128, p[2] = 128;
      }
    ASSERT_TRUE(key.SaveBmp((dir / "discVN.BMP").string().c_str()));
    CSmoothInflator job;
    // The stages are called directly, so the job's contours and painted normals can be read here
    // afterwards.
    job.RunStages();
    ASSERT_EQ(job.GetStatus(), 0);
    ASSERT_TRUE(job.contourNormals.pixels);
    ASSERT_EQ(job.contourNormals.width, 32);
    int left = 0, right = 0;
    for (const Contour& walk : job.contours)
      for (const ContourPoint& p : walk) {
        // The key changes sides at column 16 of the scaled picture. Three columns on either side
        // are left out, since scaling may blend the two halves there.
        if (p.x >= 13 && p.x <= 18) continue;  // near the key's seam
        const float nx = job.contourNormals.Data()[((size_t)p.y * 32 + p.x) * 3];
        // One wrong normal costs a thousand right ones, so a positive sum means that the points on
        // that side agree and that there was at least one.
        if (p.x < 13) left += nx < -0.5f ? 1 : -1000;
        else right += nx > 0.5f ? 1 : -1000;
      }
    EXPECT_GT(left, 0) << size;
    EXPECT_GT(right, 0) << size;
  }
}

TEST_F(Inflation, TheDialogStartsFromItsDefaultsAndRefusesBadSizes) {
  // Assigns fresh settings to the settings part alone, so the defaults are tested whatever the
  // dialog held before.
  static_cast<InflateSettings&>(GetInflateDialog()) = InflateSettings();
  AppCommands commands;
  commands.RegisterBuiltinCommands();
  AppControl* command = commands.Find("INFLATE_IMAGE");
  ASSERT_NE(command, nullptr);
  using D = CDialogInflate;
  // The answer and the driver must be queued before the command runs. The driver acts on the open
  // dialog, and its click on the image button takes the file answer.
  CFileDialog::QueueAnswer("/somewhere/else.bmp");
  CDialog::QueueDriver([](CDialog& d) {
    EXPECT_EQ(d.GetDlgItemText(D::IDC_QUAD_SIZE), "4");
    EXPECT_EQ(d.GetDlgItemText(D::IDC_MESH_SCALE_XY), "1");
    EXPECT_EQ(d.GetDlgItemText(D::IDC_MESH_SCALE_Z), "1");
    EXPECT_EQ(d.GetDlgItemText(D::IDC_QUALITY), "100");
    EXPECT_TRUE(d.IsDlgButtonChecked(D::IDC_SMOOTH));
    EXPECT_TRUE(d.IsDlgButtonChecked(D::IDC_MIRROR));
    EXPECT_FALSE(d.IsDlgButtonChecked(D::IDC_PURE_QUAD));
    EXPECT_FALSE(d.IsDlgButtonChecked(D::IDC_CLAMP));
    EXPECT_EQ(d.GetDlgItemText(D::IDC_CLAMP_HEIGHT), "1");
    EXPECT_TRUE(d.IsDlgButtonChecked(D::IDC_RELIEF));
    EXPECT_FALSE(d.IsDlgButtonChecked(D::IDC_AUTO));
    EXPECT_EQ(d.GetDlgItemText(D::IDC_IMAGE_PATH), "");
    d.UserClicks(D::IDC_IMAGE_BUTTON);
    EXPECT_EQ(d.GetDlgItemText(D::IDC_IMAGE_PATH), "/somewhere/else.bmp");
    // Choosing one button of the radio group has to clear the other.
    d.UserClicks(D::IDC_AUTO);
    EXPECT_FALSE(d.IsDlgButtonChecked(D::IDC_RELIEF));
    d.UserClicks(IDCANCEL);
  });
  command->Execute();
  // Cancel keeps everything as it was.
  EXPECT_EQ(GetInflateDialog().imagePath, "");
  // The driver had changed both the path and the mode in the dialog, so unchanged settings show
  // that they are stored on OK only.
  EXPECT_EQ(GetInflateDialog().inflationMode, 0);

  struct Refusal {
    int id;
    const char* text;
  } refusals[] = {{D::IDC_QUAD_SIZE, "0"}, {D::IDC_QUAD_SIZE, "-2"}, {D::IDC_QUALITY, "-1"}};
  // Each round types one bad value into a newly opened dialog. The stored 4 and 100 must survive,
  // and the empty scene shows that no job was started.
  for (const Refusal& r : refusals) {
    CDialog::QueueDriver([&](CDialog& d) {
      d.UserTypes(r.id, r.text);
      testing::internal::CaptureStderr();
      d.UserClicks(IDOK);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_TRUE(d.IsOpen()) << r.text;
      EXPECT_NE(err.find("must be"), std::string::npos) << err;
    });
    command->Execute();
    EXPECT_EQ(GetInflateDialog().quadSize, 4.0f);
    EXPECT_EQ(GetInflateDialog().quality, 100.0f);
    EXPECT_TRUE(scene.items.empty());
  }
}

TEST_F(Inflation, TheMiscCommandRunsTheDialogAndTheJob) {
  const std::string path = Picture(24, 6);
  using D = CDialogInflate;
  CDialog::QueueDriver([&](CDialog& d) {
    d.UserTypes(D::IDC_IMAGE_PATH, path.c_str());
    d.UserClicks(D::IDC_AUTO);
    d.UserTypes(D::IDC_QUALITY, "10");
    d.UserClicks(IDOK);
  });
  // Cleared right before sending, so that the redraw value checked below comes from this command.
  probe.Clear();
  Send("!Misc:Image:Inflate");
  EXPECT_EQ(GetInflateDialog().inflationMode, 1);
  EXPECT_EQ(GetInflateDialog().imagePath, path);
  EXPECT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(probe.Redraw(), 7u);
}

// A quarter is shown as a whole percentage, while 0.004 keeps two decimals and does not shrink to
// 0%.
TEST(InflationText, ErrorFormats) {
  EXPECT_EQ(InflationErrorText(0.25f), "Prepare Height... (Error: 25%)");
  EXPECT_EQ(InflationErrorText(0.004f), "Prepare Height... (Error: 0.40%)");
}

}  // namespace

namespace {

// A command control of the inflate panel's generic kind standing for a mode.
class ModeControl : public AppControl {
 public:
  // The generic control name is what leads the widget factory to the inflate radio button, and
  // GetIndex supplies the mode that the button stands for.
  explicit ModeControl(int mode) : mode(mode) { genericControl = "INFLATE_RADIO"; }
  int32_t GetIndex() override { return mode; }
  int mode;
};

TEST_F(Inflation, ThePanelsModeButtonsComeFromTheWidgetFactoryAndSetTheMode) {
  GetInflateDialog().inflationMode = 0;
  // Declared before the widgets made from them, so the controls are destroyed after those widgets.
  ModeControl relief(0), automatic(1);
  std::unique_ptr<CSPanel> reliefWidget(CreateControlWidget(relief));
  std::unique_ptr<CSPanel> autoWidget(CreateControlWidget(automatic));
  auto* reliefButton = dynamic_cast<CSInflateRadioControl*>(reliefWidget.get());
  auto* autoButton = dynamic_cast<CSInflateRadioControl*>(autoWidget.get());
  ASSERT_NE(reliefButton, nullptr);
  ASSERT_NE(autoButton, nullptr);
  EXPECT_EQ(autoButton->value, 1);
  // Both buttons answer from the shared mode. After the click below, the relief button stops being
  // current although nothing touched it.
  EXPECT_TRUE(reliefButton->IsCurrent());
  EXPECT_FALSE(autoButton->IsCurrent());
  // A click: press and release over the button.
  autoButton->rect = {0, 0, 16, 16};
  autoButton->MouseDown(0, POINT{5, 5});
  autoButton->MouseUp(POINT{5, 5});
  EXPECT_EQ(GetInflateDialog().inflationMode, 1);
  EXPECT_TRUE(autoButton->IsCurrent());
  EXPECT_FALSE(reliefButton->IsCurrent());
  // Released off the button: no click.
  reliefButton->rect = {0, 0, 16, 16};
  reliefButton->MouseDown(0, POINT{5, 5});
  // The press starts inside the 16 by 16 button and the pointer leaves it before the release, so
  // the mode must stay 1.
  reliefButton->MouseMove(POINT{60, 60});
  reliefButton->MouseUp(POINT{60, 60});
  EXPECT_EQ(GetInflateDialog().inflationMode, 1);
  // The mode the panel set is the one the dialog shows next.
  CDialog::QueueDriver([](CDialog& d) {
    EXPECT_TRUE(d.IsDlgButtonChecked(CDialogInflate::IDC_AUTO));
    d.UserClicks(IDCANCEL);
  });
  RunInflateImageDialog();
}

TEST_F(Inflation, ThePanelPicksThePictureAndInflatesIt) {
  CDialogInflate& settings = GetInflateDialog();
  settings.imagePath = "/before.bmp";
  // Cancelled: the picture stays.
  PickInflateImage();
  EXPECT_EQ(settings.imagePath, "/before.bmp");
  const std::string path = Picture(24, 6);
  CFileDialog::QueueAnswer(path);
  PickInflateImage();
  EXPECT_EQ(settings.imagePath, path);
  settings.inflationMode = 0;
  // No dialog driver is queued: the panel's run uses the stored settings directly.
  EXPECT_EQ(RunImageInflationFromPanel(), 0);
  EXPECT_EQ(scene.items.size(), 1u);
}

// Runs without the fixture, so it sets the environment itself and clears the driver queue at its
// end.
TEST(MetaMergeDialog, DefaultsRangesAndCancel) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  CMetaMergeDialog dialog;
  using D = CMetaMergeDialog;
  CDialog::QueueDriver([](CDialog& d) {
    EXPECT_EQ(d.GetDlgItemText(D::IDC_DIVISIONS), "4");
    EXPECT_EQ(d.GetDlgItemText(D::IDC_TARGET_FACES), "20000");
    // Both values sit on the edge of what is accepted: 13 divisions and 5 target faces are refused
    // below.
    d.UserTypes(D::IDC_DIVISIONS, "12");
    d.UserTypes(D::IDC_TARGET_FACES, "6");
    d.UserClicks(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.divisions, 12);
  EXPECT_EQ(dialog.targetFaces, 6);
  // Out of range on either field keeps the dialog open and both values.
  struct Refusal {
    int id;
    const char* text;
  } refusals[] = {{D::IDC_DIVISIONS, "0"}, {D::IDC_DIVISIONS, "13"}, {D::IDC_TARGET_FACES, "5"},
                  {D::IDC_TARGET_FACES, "124001"}, {D::IDC_DIVISIONS, "many"}};
  for (const Refusal& r : refusals) {
    CDialog::QueueDriver([&](CDialog& d) {
      // A valid 3 goes in first. When the target face count is then refused, the divisions must
      // not be stored on their own either.
      d.UserTypes(D::IDC_DIVISIONS, "3");
      d.UserTypes(r.id, r.text);
      testing::internal::CaptureStderr();
      d.UserClicks(IDOK);
      // Ends the capture and drops the text, which keeps the refusal messages out of the test
      // output.
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(d.IsOpen()) << r.text;
      d.UserClicks(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.divisions, 12) << r.text;
    EXPECT_EQ(dialog.targetFaces, 6) << r.text;
  }
  CDialog::ClearQueuedDrivers();
}

}  // namespace
