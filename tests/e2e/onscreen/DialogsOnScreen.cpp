// Dialogs and the main window on a real X display without a window
// manager, as a person meets them: the window opens over the whole work
// area; every question is drawn before it can be answered and takes the
// mouse even when it opens under a held button; a dialog opened from a
// dialog leaves it above the main window, which shows its own picture again
// where the inner one was; the window taken away by another program, or
// the display connection with it, leaves the scene in the autosave file;
// and the status strip's rows go to the views while it is hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// Where a person clicks: the "Mesh" title of the menu strip, its "Inflate
// Image" entry (main window pixels, on the screen of 1280x1024 the tests
// run on), and the dialog's "Image..." button.
constexpr int kMeshTitleX = 369, kInflateRowX = 395, kInflateRowY = 845;
constexpr int kImageButtonX = 63, kImageButtonY = 30;

// The top-level windows from the bottom of the stack to the top, as
// decimal ids.
std::vector<std::string> StackingOrder() {
  std::istringstream lines(Command({"xwininfo", "-root", "-children"}));
  std::vector<std::string> ids;
  const std::regex child(R"(^\s+(0x[0-9a-fA-F]+) )");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, child)) ids.push_back(std::to_string(std::stoul(m[1].str(), nullptr, 16)));
  }
  // xwininfo lists the top of the stack first.
  std::reverse(ids.begin(), ids.end());
  return ids;
}

bool Above(const std::string& upper, const std::string& lower) {
  const std::vector<std::string> order = StackingOrder();
  const auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
  return u != order.end() && l != order.end() && u > l;
}

// The share of black pixels in the picture.
double BlackShare(const Picture& p) {
  size_t black = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) black += p.At(x, y) == 0;
  return p.width > 0 ? static_cast<double>(black) / (static_cast<double>(p.width) * p.height) : 1.0;
}

// Why the picture of a box is not something a person can read; empty when
// it is: drawn (not black), with text on it.
std::string Unreadable(const Picture& p) {
  if (p.width <= 0) return "no picture of it";
  if (BlackShare(p) > 0.5) return "it is black";
  if (Colours(p, 0, 0, p.width, p.height) < 12) return "nothing is written on it";
  return std::string();
}

class DialogsOnScreen : public ProgramOnScreen {
 protected:
  DialogsOnScreen() : ProgramOnScreen("dialogs") {}
  // The program on the display, every question shown, opening `args`.
  void Start(const std::vector<std::string>& args) {
    vorla.interactive = true;
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(args));
  }
  // The program with one item made by a script, once the script has run.
  void StartWithOneItem() {
    ASSERT_NO_FATAL_FAILURE(Start({WriteFile(home / "one-item.txt", kOneItem).string()}));
    ASSERT_NO_FATAL_FAILURE(WaitForReplayEnd(vorla));
  }
  // A model file of one item, written by a run without a display.
  fs::path MakeModelFile(const std::string& name) {
    const fs::path model = home / name;
    const fs::path script =
        WriteFile(home / "make-model.txt", std::string(kOneItem) + "SetListener:Scene\nFile:Save\n");
    Program maker;
    EXPECT_TRUE(maker.Start(home / "maker", {script.string()}, {model.string()}, true));
    EXPECT_TRUE(WaitForWholeFile(model, 60s)) << maker.Log();
    return model;
  }
  std::string WaitForWindow(const std::string& name, std::chrono::milliseconds limit = 20s) {
    return window.WaitForOther(name, vorla, limit);
  }
};

TEST_F(DialogsOnScreen, TheWindowOpensOverTheWholeWorkArea) {
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const auto [screenWidth, screenHeight] = ScreenSize();
  ASSERT_GT(screenWidth, 0);
  // Without a window manager the work area is the whole screen.
  EXPECT_TRUE(WaitFor([&] { return window.Measure() && window.width == screenWidth && window.height == screenHeight; },
                      20s))
      << "the window is " << window.width << "x" << window.height << " on a screen of " << screenWidth << "x"
      << screenHeight;
  const Geometry at = GeometryOf(window.m_id);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
}

TEST_F(DialogsOnScreen, SavingOverTheOpenFileAsksInADrawnBoxWhoseReturnKeepsTheFile) {
  const fs::path model = MakeModelFile("scene.vrl");
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(Start({model.string()}));
  const auto written = fs::last_write_time(model);
  const std::string bytes = ReadFile(model);

  // Save proposes the open file; Return takes the name as it stands.
  window.Press("ctrl+s");
  std::string chooser = WaitForWindow("^Save As$");
  ASSERT_FALSE(chooser.empty()) << vorla.Log();
  Window::KeysTo(chooser, "Return");
  std::string box = WaitForWindow("^Confirm Save As$");
  ASSERT_FALSE(box.empty()) << "no question before the file is replaced\n" << vorla.Log();
  // The question is on screen to be read before anything answers it.
  std::string why = "no picture";
  EXPECT_TRUE(WaitFor(
      [&] {
        why = Unreadable(Shoot(box));
        return why.empty();
      },
      10s))
      << "the question cannot be read: " << why;
  ASSERT_TRUE(Above(box, window.m_id)) << "the question is behind the main window";

  // Return is No: the file stays and the chooser comes back.
  Window::KeysTo(box, "Return");
  ASSERT_TRUE(Window::Gone(box)) << vorla.Log();
  chooser = WaitForWindow("^Save As$");
  ASSERT_FALSE(chooser.empty()) << "No did not go back to the chooser\n" << vorla.Log();
  EXPECT_EQ(fs::last_write_time(model), written) << "Return replaced the file";
  EXPECT_EQ(ReadFile(model), bytes);

  // Yes replaces it.
  Window::KeysTo(chooser, "Return");
  box = WaitForWindow("^Confirm Save As$");
  ASSERT_FALSE(box.empty()) << vorla.Log();
  Window::KeysTo(box, "alt+y");
  EXPECT_TRUE(WaitFor([&] { return fs::last_write_time(model) != written; }, 20s)) << "Yes did not save";
  EXPECT_TRUE(WaitForWholeFile(model, 20s));
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(model))).size(), 1u);
  EXPECT_TRUE(vorla.Running()) << vorla.Log();
}

// How the save question raised by "New Scene" over changed work is
// answered, and what the scene holds afterwards. Its buttons, Yes, No and
// Cancel, share the box's bottom row equally.
struct HeldAnswer {
  const char* name;
  double across;      // where the clicked button lies across the bottom row; 0 when a key answers
  const char* key;    // the key that answers instead of a click
  bool chooser;       // Yes: the Save As dialog opens, and Escape cancels it
  size_t itemsLeft;   // the script's item, and the lathe the drag made, unless the scene was cleared
};

void PrintTo(const HeldAnswer& answer, std::ostream* out) { *out << answer.name; }

class QuestionUnderAHeldButton : public DialogsOnScreen, public ::testing::WithParamInterface<HeldAnswer> {};

// A drag in the view, and "New Scene" (Ctrl+N) while the button is still
// down: the question takes the mouse (and the keyboard), and the drag has
// ended before it is answered, so that clearing the scene leaves nothing of
// it behind and keeping the scene keeps the finished stroke.
TEST_P(QuestionUnderAHeldButton, TakesAnAnswerAndTheDragEndsBeforeIt) {
  const HeldAnswer& answer = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartWithOneItem());
  const int x = window.width / 2, y = window.height / 2;
  window.MoveTo(x, y);
  Window::Run({"mousedown", "1", "sleep", "0.2"});
  for (int step = 1; step <= 6; ++step)
    Window::Run({"mousemove", "--window", window.m_id, std::to_string(x + 9 * step), std::to_string(y + 7 * step),
                 "sleep", "0.08"});
  Window::Run({"key", "ctrl+n"});
  const std::string box = WaitForWindow("^Vorla 3D$");
  Window::Run({"sleep", "0.3", "mouseup", "1", "sleep", "0.3"});
  ASSERT_FALSE(box.empty()) << "New Scene asked nothing on screen\n" << vorla.Log();

  if (answer.key) {
    Window::KeysTo(box, answer.key);
  } else {
    const Geometry g = GeometryOf(box);
    Window::Run({"mousemove", "--window", box, std::to_string(static_cast<int>(g.width * answer.across)),
                 std::to_string(g.height - 16), "sleep", "0.3", "click", "1"});
  }
  ASSERT_TRUE(Window::Gone(box)) << answer.name << " did not answer the question\n" << vorla.Log();
  if (answer.chooser) {
    const std::string chooser = WaitForWindow("^Save As$");
    ASSERT_FALSE(chooser.empty()) << "Yes did not offer to save the scene\n" << vorla.Log();
    Window::KeysTo(chooser, "Escape");
    ASSERT_TRUE(Window::Gone(chooser)) << vorla.Log();
  }

  // The main window is the program's again: Exit, Yes, and the scene as it
  // is goes to a file through the Save As dialog.
  ASSERT_TRUE(vorla.Running()) << vorla.Log();
  const fs::path kept = home / "kept.vrl";
  ASSERT_NO_FATAL_FAILURE(ExitSavingAs(vorla, window, kept));
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(kept))).size(), answer.itemsLeft);
}

INSTANTIATE_TEST_SUITE_P(DialogsOnScreen, QuestionUnderAHeldButton,
                         ::testing::Values(HeldAnswer{"No", 3.0 / 6, nullptr, false, 0},
                                           HeldAnswer{"Cancel", 5.0 / 6, nullptr, false, 2},
                                           HeldAnswer{"YesThenCancelledSave", 1.0 / 6, nullptr, true, 2},
                                           HeldAnswer{"Escape", 0, "Escape", false, 2}),
                         [](const ::testing::TestParamInfo<HeldAnswer>& info) { return std::string(info.param.name); });

TEST_F(DialogsOnScreen, AChooserOpenedFromADialogLeavesItAboveTheMainWindowWithTheKeyboard) {
  // A picture to inflate.
  const fs::path picture = home / "bump.bmp";
  Command({"convert", "-size", "32x32", "radial-gradient:white-black", "BMP3:" + picture.string()});
  ASSERT_TRUE(fs::exists(picture));
  ASSERT_NO_FATAL_FAILURE(Start({}));
  const Picture before = Shoot(window.m_id);

  // Mesh > Inflate Image.
  ASSERT_TRUE(window.ChooseMenu(kMeshTitleX, kInflateRowX, kInflateRowY)) << "the Mesh menu did not open";
  const std::string dialog = WaitForWindow("^Inflate Image$");
  ASSERT_FALSE(dialog.empty()) << vorla.Log();
  const Geometry d = GeometryOf(dialog);

  // "Image...", a picture chosen with the keyboard, Open.
  Window::Run({"mousemove", "--window", dialog, std::to_string(kImageButtonX), std::to_string(kImageButtonY), "sleep",
               "0.3", "click", "1"});
  const std::string chooser = WaitForWindow("^Open$");
  ASSERT_FALSE(chooser.empty()) << vorla.Log();
  const Geometry c = GeometryOf(chooser);
  Window::ChooseFile(chooser, "ctrl+l", picture);
  ASSERT_TRUE(Window::Gone(chooser)) << vorla.Log();

  // The dialog is still on the display, above the main window, and holds
  // the keyboard.
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(VisibleWindows("^Inflate Image$").empty()) << vorla.Log();
  EXPECT_TRUE(Above(dialog, window.m_id)) << "the dialog fell behind the main window";
  const std::string focus = Command({"xdotool", "getwindowfocus", "-f"});
  EXPECT_EQ(focus.substr(0, focus.find('\n')), dialog) << "the keyboard is not the dialog's";

  // Where the chooser was, beside the dialog, the main window shows its
  // own picture again.
  const int spotX = std::max(c.x + 4, 0), spotY = c.y + c.height / 2;
  ASSERT_TRUE(spotX < d.x || spotX >= d.x + d.width || spotY < d.y || spotY >= d.y + d.height)
      << "the chooser lay inside the dialog";
  const std::string was = before.Area(spotX, spotY, 6, 6);
  EXPECT_TRUE(WaitFor([&] { return Shoot("root").Area(spotX, spotY, 6, 6) == was; }, 10s))
      << "a ghost of the chooser stays on the main window";

  // Escape cancels the dialog; the program goes on.
  Window::KeysTo(dialog, "Escape");
  EXPECT_TRUE(Window::Gone(dialog)) << vorla.Log();
  EXPECT_TRUE(vorla.Running()) << vorla.Log();
}

struct Loss {
  const char* what;
  const char* xdotoolCommand;  // applied to the main window
  bool whileAsking;            // with the "New Scene" question open
};

class WindowLoss : public DialogsOnScreen, public ::testing::WithParamInterface<Loss> {};

TEST_P(WindowLoss, LeavesTheSceneInTheAutosaveFileAndEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartWithOneItem());
  if (GetParam().whileAsking) {
    window.Press("ctrl+n");
    ASSERT_FALSE(WaitForWindow("^Vorla 3D$").empty()) << vorla.Log();
  }
  Window::Run({GetParam().xdotoolCommand, window.m_id});
  int status = 0;
  ASSERT_TRUE(vorla.WaitForExit(30s, status)) << "the program runs on without its window\n" << vorla.Log();
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended as if closed normally";
  std::smatch m;
  const std::string log = vorla.Log();
  ASSERT_TRUE(std::regex_search(log, m, std::regex("saved to \"([^\"]+)\""))) << log;
  const fs::path saved = m[1].str();
  EXPECT_EQ(saved.filename(), "_AutoSave.vrl");
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(saved))).size(), 1u) << "the item is not in " << saved;
}

INSTANTIATE_TEST_SUITE_P(DialogsOnScreen, WindowLoss,
                         ::testing::Values(Loss{"WindowClosed", "windowclose", false},
                                           Loss{"WindowClosedWhileAsking", "windowclose", true},
                                           Loss{"DisplayConnectionKilled", "windowkill", false}),
                         [](const ::testing::TestParamInfo<Loss>& info) { return std::string(info.param.what); });

TEST_F(DialogsOnScreen, HidingTheStatusStripGivesItsRowsToTheViews) {
  ASSERT_NO_FATAL_FAILURE(StartWithOneItem());
  constexpr int kStrip = 24;
  Picture first;
  ASSERT_TRUE(window.WaitForSettled(first, 1s, 30s));
  const std::string strip = first.Area(0, first.height - kStrip, first.width / 2, kStrip);
  ASSERT_GT(Colours(first, 0, first.height - kStrip, first.width / 2, kStrip), 4u) << "no status text to begin with";

  window.Press("F8");
  Picture hidden;
  EXPECT_TRUE(WaitFor(
      [&] {
        hidden = Shoot(window.m_id);
        return hidden.width == first.width && hidden.Area(0, first.height - kStrip, first.width / 2, kStrip) != strip;
      },
      20s))
      << "the status text stays on screen";

  // At another size the rows are the views', drawn, not a black strip.
  window.Resize(first.width - 200, first.height - 150);
  Picture resized;
  std::string why;
  EXPECT_TRUE(WaitFor(
      [&] {
        resized = Shoot(window.m_id);
        if (resized.width != first.width - 200 || resized.height != first.height - 150) {
          why = "not resized";
          return false;
        }
        // The view's own rows just above where the strip was, and the rows
        // where it was, are alike: the same background colours.
        const int w = resized.width / 2;
        const std::string bottom = resized.Area(w / 2, resized.height - 3, 40, 1);
        why = bottom.find_first_not_of('\0') == std::string::npos ? "the strip's rows are black" : "";
        return why.empty();
      },
      30s))
      << why;

  // F8 again takes the rows back for the strip.
  window.Press("F8");
  EXPECT_TRUE(WaitFor(
      [&] {
        const Picture shown = Shoot(window.m_id);
        return shown.width == resized.width &&
               Colours(shown, 0, shown.height - kStrip, shown.width / 2, kStrip) > 4 &&
               shown.Area(0, shown.height - kStrip, shown.width / 2, kStrip) !=
                   resized.Area(0, resized.height - kStrip, resized.width / 2, kStrip);
      },
      20s))
      << "the status strip did not come back";
  EXPECT_TRUE(vorla.Running()) << vorla.Log();
}

}  // namespace
