// The program's native windows on a virtual X display with real X input
// (xdotool) while the program's own message loop runs: a right click on the
// brush size slider opens the text-entry dialog, and typing into it sets the
// size. The native tool-tip class, which the program itself never opens, is
// checked as a class: shown at the point the program's router last saw, it
// opens beside it without taking the keyboard.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CSMessageRouter.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CToolTip2.h"
#include "gui/UIDocking.h"
#include "platform/mfc/CFileDialog.h"
#include "panels/BrushSliders.h"
#include "platform/win32/ToolkitWindows.h"
#include "tests/app/AppTestSupport.h"
#include "tools/CImagePaintBox.h"
#include "tools/CToolManager.h"
#include "tools/ToolTable.h"
#include "gui/CSSliderControl.h"
#include "gui/CViewLayout.h"
#include "panels/MenuPanels.h"
#include "render/SCamera.h"
#include "tests/gui/FindPanel.h"

// From GDK's X11 backend; its header brings Xlib's macros, which clash
// with the test framework's names.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

// Runs a shell command to its end; its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The shown toplevel GTK window with this title.
GtkWindow* ShownWindow(const std::string& title) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* w = windows; w && !found; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    const char* t = gtk_window_get_title(window);
    if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
  }
  g_list_free(windows);
  return found;
}

// Ends the loop: the exit question takes its default (save), and the save
// goes to a scratch file, with nobody asked.
void Close(CVorlaApp* app) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  CFileDialog::QueueAnswer((std::filesystem::temp_directory_path() /
                            ("vorla-onscreen-" + std::to_string(getpid()) + ".vrl")).string());
  app->RequestClose();
}

// The text of the first label inside a widget.
std::string LabelText(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) return gtk_label_get_text(GTK_LABEL(widget));
  if (!GTK_IS_CONTAINER(widget)) return {};
  std::string found;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c && found.empty(); c = c->next) found = LabelText(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

unsigned long XidOf(GtkWidget* widget) {
  GdkWindow* w = widget ? gtk_widget_get_window(widget) : nullptr;
  return w ? gdk_x11_window_get_xid(w) : 0;
}

class WidgetsOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    ASSERT_TRUE(ToolkitWindowsAvailable()) << "GTK did not start on the virtual display";
    ResetProcessState();
    GetAppLoopState() = SAppLoopState();
    setenv("HOME", home.Root().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Root() / ".config").c_str(), 1);
    // A loop that waits for an answer that never comes ends the test.
    alarm(120);
    ASSERT_TRUE(app.InitInstance());
    app.StartOnFirstPaint();
    ASSERT_NE(GetGuiManager(), nullptr);
    window = FirstLine(Shell("xdotool search --onlyvisible --name '^Vorla 3D$'"));
    ASSERT_FALSE(window.empty()) << "the main window is on the display";
  }
  void TearDown() override {
    alarm(0);
    unsetenv("VORLA_NONINTERACTIVE");
    std::filesystem::remove(std::filesystem::temp_directory_path() /
                            ("vorla-onscreen-" + std::to_string(getpid()) + ".vrl"));
    ResetProcessState();
  }
  void Draw() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }

  TempFolder home;
  CVorlaApp app;
  std::string window;
};

struct DialogRun {
  CVorlaApp* app;
  CImagePaintBox* box;
  std::string click;  // the right click on the slider, once the loop runs
  bool clicked = false;
  int seen = 0;
  bool typed = false;
  std::string shown, prompt;
  int ticks = 0;
};

TEST_F(WidgetsOnScreen, TypingIntoTheTextEntryDialogSetsTheBrushSize) {
  CImagePaintBox* box = GetPaintBox();
  ASSERT_NE(box, nullptr);
  CPanelTable* table = GetPanelTable();
  CSBrushSizeSlider* size = nullptr;
  for (int i = 0; table && i < table->count && !size; ++i)
    if ((size = FindKind<CSBrushSizeSlider>(table->Get(i))))  // shown as the panel commands show it
      GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
  RedrawAllAndWake();
  Draw();
  const RECT r = size->GetScreenRect();
  ASSERT_GT(r.right - r.left, 20);
  box->CurrentBrush().size = 8;

  const std::string x = std::to_string((r.left + r.right) / 2), y = std::to_string((r.top + r.bottom) / 2);

  // While the dialog runs its own loop, GTK runs these.
  DialogRun run{&app, box,
                "xdotool mousemove --window " + window + " " + x + " " + y +
                    " sleep 0.2 mousedown 3 sleep 0.1 mouseup 3"};
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<DialogRun*>(data);
        if (++d->ticks > 300) {  // 30 s without a dialog or a size
          Close(d->app);
          return G_SOURCE_REMOVE;
        }
        if (!d->clicked) {
          Shell(d->click);
          d->clicked = true;
          return G_SOURCE_CONTINUE;
        }
        if (!d->typed) {
          GtkWindow* dialog = ShownWindow("Edit text");
          if (!dialog) return G_SOURCE_CONTINUE;
          // Typed once the X server shows it, as a person sees it.
          const std::string id = std::to_string(XidOf(GTK_WIDGET(dialog)));
          if (Shell("xwininfo -id " + id).find("IsViewable") == std::string::npos) return G_SOURCE_CONTINUE;
          // The program's loop takes its turn before the person types.
          // The dialog should have taken the keyboard by then; after two
          // seconds the person types anyway.
          if (++d->seen < 20 && !gtk_window_is_active(dialog)) return G_SOURCE_CONTINUE;
          // What the dialog offers: the size shown by the slider, under a
          // line that says what it is.
          GtkWidget* focus = gtk_window_get_focus(dialog);
          if (focus && GTK_IS_ENTRY(focus)) d->shown = gtk_entry_get_text(GTK_ENTRY(focus));
          d->prompt = LabelText(GTK_WIDGET(dialog));
          // Typed at once, the pointer still over the main window and nobody
          // moving the focus: the keys belong to the dialog, not to the
          // shortcuts of the window behind it ("." frames the view there).
          Shell("xdotool sleep 0.3 key --clearmodifiers ctrl+a type 64.");
          Shell("xdotool key Return");
          d->typed = true;
          return G_SOURCE_CONTINUE;
        }
        if (ShownWindow("Edit text") || d->box->CurrentBrush().size != 64.0f) return G_SOURCE_CONTINUE;
        Close(d->app);
        return G_SOURCE_REMOVE;
      },
      &run);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(run.typed) << "the right click opened the text-entry dialog";
  EXPECT_EQ(run.shown, "8");
  EXPECT_EQ(run.prompt, "Brush Size:");
  EXPECT_FLOAT_EQ(box->CurrentBrush().size, 64.0f) << "the typed size went to the paint box";
}

struct HoverRun {
  CVorlaApp* app;
  CToolTip2* tip;
  POINT target;
  bool shown = false;
  std::string mapState, focus;
  int left = 0, top = 0, ticks = 0;
  unsigned long xid = 0;
};

TEST_F(WidgetsOnScreen, TheNativeTipClassOpensBesideThePointWithoutTheKeyboard) {
  CToolTip2 tip;
  ASSERT_TRUE(tip.Create(app.GetMainFrame()->GetWindow()));
  tip.SetText("Brush size   ");
  EXPECT_EQ(tip.GetText(), "Brush size");
  Draw();
  // A real move of the pointer into the window: once the program's router
  // has seen it, the tip is shown at that point.
  HoverRun run{&app, &tip, {200, 150}};
  Shell("xdotool mousemove --window " + window + " 20 20 sleep 0.1 mousemove --window " + window + " 200 150");
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* h = static_cast<HoverRun*>(data);
        if (++h->ticks > 200) {
          Close(h->app);
          return G_SOURCE_REMOVE;
        }
        CSWindowsGUI* gui = GetWindowsGUI();
        if (!h->shown) {
          if (!gui || gui->mousePos.x != h->target.x || gui->mousePos.y != h->target.y) return G_SOURCE_CONTINUE;
          h->shown = h->tip->Show(gui->mousePos);
          return G_SOURCE_CONTINUE;
        }
        // The tip as the X server has it.
        h->xid = XidOf(static_cast<GtkWidget*>(h->tip->Window().NativeWindow()));
        const std::string info = Shell("xwininfo -id " + std::to_string(h->xid));
        auto field = [&](const std::string& name) {
          const size_t at = info.find(name);
          return at == std::string::npos ? std::string() : FirstLine(info.substr(at + name.size()));
        };
        h->mapState = field("Map State: ");
        if (h->mapState != "IsViewable") return G_SOURCE_CONTINUE;
        h->left = std::atoi(field("Absolute upper-left X:").c_str());
        h->top = std::atoi(field("Absolute upper-left Y:").c_str());
        h->focus = FirstLine(Shell("xdotool getwindowfocus"));
        Close(h->app);
        return G_SOURCE_REMOVE;
      },
      &run);
  EXPECT_EQ(app.Run(), 0);
  ASSERT_TRUE(run.shown) << "the pointer's move reached the program";
  EXPECT_EQ(run.mapState, "IsViewable");
  // 13 pixels right of the pointer and one below it, on the screen.
  const std::string geometry = Shell("xdotool getwindowgeometry --shell " + window);
  auto value = [&](const std::string& name) {
    const size_t at = geometry.find(name + "=");
    return at == std::string::npos ? -99999 : std::atoi(geometry.c_str() + at + name.size() + 1);
  };
  EXPECT_EQ(run.left, value("X") + 200 + 13);
  EXPECT_EQ(run.top, value("Y") + 150 + 1);
  EXPECT_NE(run.focus, std::to_string(run.xid)) << "the tip takes no focus";
  tip.Hide();
  EXPECT_FALSE(tip.IsShown());
}

// What a person does, one step after the other, while the program's loop
// runs: each step is tried every tenth of a second until it answers true.
// The program is closed after the last step, or after 30 s.
struct PersonSteps {
  CVorlaApp* app;
  std::vector<std::function<bool()>> steps;
  size_t done = 0;
  int ticks = 0;

  void Start() {
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<PersonSteps*>(data);
          while (p->done < p->steps.size() && ++p->ticks <= 300 && p->steps[p->done]()) ++p->done;
          if (p->done < p->steps.size() && p->ticks <= 300) return G_SOURCE_CONTINUE;
          Close(p->app);
          return G_SOURCE_REMOVE;
        },
        this);
  }
};

// The slider of the panel tree with this caption.
CSSliderControl* SliderCaptioned(CSPanel* panel, const std::string& caption) {
  if (!panel) return nullptr;
  if (auto* slider = dynamic_cast<CSSliderControl*>(panel); slider && slider->GetSliderCaption() == caption)
    return slider;
  for (CSPanel* c : panel->children)
    if (CSSliderControl* found = SliderCaptioned(c, caption)) return found;
  return nullptr;
}

TEST_F(WidgetsOnScreen, KeysTypedRightAfterOpeningTheTextEntryFromTheFloatingActionPanelGoToItsField) {
  CSMessageRouter* router = GetMessageRouter();
  ASSERT_NE(router, nullptr);
  SCamera* camera = GetGuiManager()->viewLayout.GetMainCamera();
  ASSERT_NE(camera, nullptr);
  CVec3 target;
  float zoom = 0, before = 0, typed = 0;
  std::string field, toolAfter;
  POINT value{-1, -1};
  PersonSteps person{&app};
  person.steps = {
      // Once the program runs: an action item made from a stroke, whose
      // panel floats over the view, and a view that looks away from it, so
      // that framing it would move the view.
      [&] {
        if (person.ticks < 5) return false;
        router->Execute("!?ScratchCurve:Drawing:Prepare");
        router->Execute("!?ScratchCurve:SetFreeDir:0,0,1");
        for (const char* p : {"-1,-1,0", "0,-0.5,0", "1,0,0"})
          router->Execute(std::string("!?ScratchCurve:AddPoint:") + p);
        router->Execute("!?ScratchCurve:Drawing:CleanUp");
        router->Execute("!Misc:Create:Action");
        router->Execute("!?SelectedObject:SetAction:Twist");
        camera->target = target = CVec3(30, 20, 0);
        zoom = camera->zoom;
        RedrawAllAndWake();
        Draw();
        return true;
      },
      [&] {
        CSSliderControl* twist = SliderCaptioned(FindMenuPanel("dialog"), "Twist");
        if (!twist) return false;
        before = twist->GetValue();
        const RECT r = twist->GetScreenRect();
        value = {r.right - 12, (r.top + r.bottom) / 2};
        return true;
      },
      // A right click on the value and, without waiting, ".5": the program
      // is busy until xdotool has typed, so the keys come before the
      // dialog could have shown.
      [&] {
        Shell("xdotool mousemove --window " + window + " " + std::to_string(value.x) + " " +
              std::to_string(value.y) + " sleep 0.2 mousedown 3 sleep 0.1 mouseup 3 type .5");
        return true;
      },
      [&] {
        GtkWindow* dialog = ShownWindow("Edit text");
        if (!dialog || Shell("xwininfo -id " + std::to_string(XidOf(GTK_WIDGET(dialog)))).find("IsViewable") ==
                           std::string::npos)
          return false;
        GtkWidget* focus = gtk_window_get_focus(dialog);
        if (focus && GTK_IS_ENTRY(focus)) field = gtk_entry_get_text(GTK_ENTRY(focus));
        Shell("xdotool key Return");
        return true;
      },
      [&] {
        if (ShownWindow("Edit text")) return false;
        // Found again: the panel may have been built anew meanwhile.
        if (CSSliderControl* twist = SliderCaptioned(FindMenuPanel("dialog"), "Twist")) typed = twist->GetValue();
        return true;
      },
      // Back in the main window, a tool key works at once.
      [&] {
        Shell("xdotool mousemove --window " + window + " 600 400 sleep 0.2 key c");
        return true;
      },
      [&] {
        if (GetCurrentToolId() != TOOL_MOVE && person.ticks < 200) return false;
        toolAfter = GetToolTable()[GetCurrentToolId()].ToolID;
        return true;
      },
  };
  person.Start();
  EXPECT_EQ(app.Run(), 0);
  ASSERT_GE(value.x, 0) << "the action panel floats with a Twist slider";
  ASSERT_NE(before, 0.5f);
  EXPECT_EQ(field, ".5") << "the keys typed at once are the field's";
  EXPECT_FLOAT_EQ(typed, 0.5f);
  EXPECT_LT((camera->target - target).Length(), 1e-6f) << "\".\" framed the view";
  EXPECT_FLOAT_EQ(camera->zoom, zoom);
  EXPECT_EQ(toolAfter, "MOVE") << "after the dialog the keyboard is the main window's again";
}

}  // namespace
