// The native windows with GTK up (CTest runs this under Xvfb): what the
// user clicks reaches the handlers, closing from the title bar hides a
// button bar and only asks a progress dialog to cancel, and the keys a
// person presses in a modal dialog answer it. Without a display
// the tests are skipped; the headless forms are tested with their users.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/CDialog.h"
#include "platform/win32/GtkModal.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/ToolkitWindows.h"

// Last: the X headers define short macro names.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <gdk/gdkx.h>

namespace {

GtkWidget* FindToplevel(const std::string& title) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = windows; w; w = w->next) {
    const char* t = gtk_window_get_title(GTK_WINDOW(w->data));
    if (t && title == t) found = GTK_WIDGET(w->data);
  }
  g_list_free(windows);
  return found;
}

struct Search {
  const char* label;
  GtkWidget* found;
};

void FindButtonIn(GtkWidget* widget, gpointer data) {
  auto* s = static_cast<Search*>(data);
  if (GTK_IS_BUTTON(widget)) {
    const char* label = gtk_button_get_label(GTK_BUTTON(widget));
    if (label && std::string(label) == s->label) s->found = widget;
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), FindButtonIn, data);
  }
}

GtkWidget* FindButton(GtkWidget* window, const char* label) {
  Search s{label, nullptr};
  gtk_container_forall(GTK_CONTAINER(window), FindButtonIn, &s);
  return s.found;
}

GtkWidget* FindProgressBar(GtkWidget* widget) {
  if (GTK_IS_PROGRESS_BAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* c = children; c && !found; c = c->next) found = FindProgressBar(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

class ToolkitWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ToolkitWindowsAvailable()) GTEST_SKIP() << "no display";
  }
  // Lets GTK deliver what was queued (a close request goes through the queue).
  static void Settle() {
    for (int i = 0; i < 20; ++i) {
      PumpToolkitWindows();
      g_usleep(5000);
    }
  }
};

TEST_F(ToolkitWindowsTest, ButtonBarClicksReachTheirHandlersAndCloseOnlyHides) {
  std::vector<std::string> clicks;
  {
    ButtonBarWindow bar;
    bar.Create("Bar Under Test", {{"Pause", [&] { clicks.push_back("Pause"); }},
                                  {"Play", [&] { clicks.push_back("Play"); }}});
    GtkWidget* window = FindToplevel("Bar Under Test");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(window));

    bar.Show(true);
    EXPECT_TRUE(gtk_widget_get_visible(window));
    GtkWidget* play = FindButton(window, "Play");
    GtkWidget* pause = FindButton(window, "Pause");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(pause, nullptr);
    gtk_button_clicked(GTK_BUTTON(play));
    gtk_button_clicked(GTK_BUTTON(pause));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Pause"}));

    gtk_window_close(GTK_WINDOW(window));
    Settle();
    EXPECT_FALSE(bar.IsShown());
    ASSERT_EQ(FindToplevel("Bar Under Test"), window);  // still there to show again
    EXPECT_FALSE(gtk_widget_get_visible(window));
    bar.Show(true);
    EXPECT_TRUE(gtk_widget_get_visible(window));
  }
  Settle();
  EXPECT_EQ(FindToplevel("Bar Under Test"), nullptr);
}

TEST_F(ToolkitWindowsTest, ProgressDialogAsksToCancelUntilCancelIsDisabled) {
  int cancels = 0;
  ProgressWindow progress;
  progress.Open("Progress Under Test", [&] { ++cancels; });
  GtkWidget* window = FindToplevel("Progress Under Test");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  GtkWidget* cancel = FindButton(window, "Cancel");
  ASSERT_NE(cancel, nullptr);

  progress.SetProgress(40);
  GtkWidget* bar = FindProgressBar(window);
  ASSERT_NE(bar, nullptr);
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(bar)), 0.4);

  gtk_button_clicked(GTK_BUTTON(cancel));
  EXPECT_EQ(cancels, 1);
  gtk_window_close(GTK_WINDOW(window));
  Settle();
  EXPECT_EQ(cancels, 2);
  EXPECT_EQ(FindToplevel("Progress Under Test"), window);  // the owner closes it, not the click

  progress.DisableCancel();
  EXPECT_FALSE(gtk_widget_get_sensitive(cancel));
  gtk_button_clicked(GTK_BUTTON(cancel));
  gtk_window_close(GTK_WINDOW(window));
  Settle();
  EXPECT_EQ(cancels, 2);

  progress.Close();
  Settle();
  EXPECT_EQ(FindToplevel("Progress Under Test"), nullptr);
}

// A modal dialog answered from the keyboard, the keys sent to the X server
// as a person presses them: Escape cancels, Return takes the default button.
// The progress window of a long job belongs to the main window: the window
// manager keeps it above that window (transient for it), as every other
// dialog of the program is.
TEST_F(ToolkitWindowsTest, ProgressWindowIsTransientForTheMainWindow) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_Window* main = SDL_CreateWindow("Main Under Test", 0, 0, 320, 200, SDL_WINDOW_SHOWN);
  ASSERT_NE(main, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(main, &info));
  if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "no X11 window";
  const HWND before = DialogOwnerWindow();
  SetDialogOwnerWindow(main);
  {
    ProgressWindow progress;
    progress.Open("Transient Progress", [] {});
    GtkWidget* window = FindToplevel("Transient Progress");
    ASSERT_NE(window, nullptr);
    GdkWindow* native = gtk_widget_get_window(window);
    ASSERT_NE(native, nullptr);
    Window parent = 0;
    ASSERT_TRUE(XGetTransientForHint(GDK_WINDOW_XDISPLAY(native), GDK_WINDOW_XID(native), &parent));
    EXPECT_EQ(parent, static_cast<Window>(info.info.x11.window));
    progress.Close();
  }
  SetDialogOwnerWindow(before);
  SDL_DestroyWindow(main);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A main window of the tests' own, off the screen's corner, that dialogs
// without an owner belong to while it lives.
class OwnerWindow {
 public:
  OwnerWindow(int x, int y, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    m_window = SDL_CreateWindow("Owner Under Test", x, y, width, height, SDL_WINDOW_SHOWN);
    if (!m_window) return;
    m_before = DialogOwnerWindow();
    SetDialogOwnerWindow(m_window);
    // Without a window manager the window stands where it was put.
    for (int i = 0; i < 20; ++i) {
      SDL_PumpEvents();
      g_usleep(10000);
    }
  }
  ~OwnerWindow() {
    if (m_window) {
      SetDialogOwnerWindow(m_before);
      SDL_DestroyWindow(m_window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool Made() const { return m_window != nullptr; }
  // The middle of the window on the screen.
  void Middle(int& x, int& y) const {
    int left = 0, top = 0, w = 0, h = 0;
    SDL_GetWindowPosition(m_window, &left, &top);
    SDL_GetWindowSize(m_window, &w, &h);
    x = left + w / 2;
    y = top + h / 2;
  }

 private:
  SDL_Window* m_window = nullptr;
  HWND m_before = nullptr;
};

// Runs `open` (which shows one modal window titled `title` and waits for
// it); once the window is on screen `look` sees it, then `key` goes to it
// through the X server as a person presses it. False when the window never
// showed or the key did not close it.
bool WhileShown(const char* title, const std::function<void()>& open, const std::function<void(GtkWidget*)>& look,
                const char* key) {
  struct Run {
    const char* title;
    const std::function<void(GtkWidget*)>* look;
    const char* key;
    int ticks = 0;
    bool sent = false, timedOut = false;
  } run{title, &look, key};
  const guint source = g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<Run*>(data);
        GtkWidget* window = FindToplevel(r->title);
        if (!window || !gtk_widget_get_mapped(window)) return G_SOURCE_CONTINUE;
        if (++r->ticks == 200) {
          r->timedOut = true;
          gtk_window_close(GTK_WINDOW(window));
        }
        if (r->sent || r->ticks < 3) return G_SOURCE_CONTINUE;
        (*r->look)(window);
        r->sent = true;
        const std::string command = std::string("xdotool key ") + r->key;
        g_spawn_command_line_async(command.c_str(), nullptr);
        return G_SOURCE_CONTINUE;
      },
      &run);
  open();
  g_source_remove(source);
  return run.sent && !run.timedOut;
}

// Escape answers a box as its Cancel button does, else as its No button;
// a box of OK alone closes with OK. The default button stands out from the
// others (and Return takes it).
TEST_F(ToolkitWindowsTest, EscapeAnswersABoxAsCancelOrNoAndItsDefaultButtonIsMarked) {
  if (!g_find_program_in_path("xdotool")) GTEST_SKIP() << "no xdotool";
  unsetenv("VORLA_NONINTERACTIVE");
  struct Case {
    const char* name;
    UINT type;
    const char* key;
    int answer;
    const char* defaultLabel;
  };
  const Case cases[] = {
      {"Yes No", MB_YESNO | MB_ICONEXCLAMATION, "Escape", IDNO, "_Yes"},
      {"Yes No, No first", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, "Escape", IDNO, "_No"},
      {"Yes No, Return", MB_YESNO | MB_DEFBUTTON2, "Return", IDNO, "_No"},
      {"Yes No Cancel", MB_YESNOCANCEL | MB_ICONQUESTION, "Escape", IDCANCEL, "_Yes"},
      {"OK Cancel", MB_OKCANCEL | MB_DEFBUTTON2, "Escape", IDCANCEL, "_Cancel"},
      {"OK", MB_OK | MB_ICONINFORMATION, "Escape", IDOK, "_OK"},
      {"Retry Cancel", MB_RETRYCANCEL, "Escape", IDCANCEL, "_Retry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int answer = 0;
    std::vector<std::string> marked;
    const bool closed = WhileShown(
        "Box Under Test", [&] { answer = MessageBox(nullptr, "Replace it?", "Box Under Test", c.type); },
        [&](GtkWidget* window) {
          GList* buttons = nullptr;
          std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (GTK_IS_BUTTON(w)) buttons = g_list_prepend(buttons, w);
            else if (GTK_IS_CONTAINER(w))
              gtk_container_forall(
                  GTK_CONTAINER(w), [](GtkWidget* child, gpointer f) { (*static_cast<decltype(walk)*>(f))(child); },
                  &walk);
          };
          walk(window);
          for (GList* b = buttons; b; b = b->next)
            if (gtk_style_context_has_class(gtk_widget_get_style_context(GTK_WIDGET(b->data)),
                                            GTK_STYLE_CLASS_SUGGESTED_ACTION))
              marked.push_back(gtk_button_get_label(GTK_BUTTON(b->data)));
          g_list_free(buttons);
        },
        c.key);
    EXPECT_TRUE(closed) << c.key << " did not answer the box";
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(marked, std::vector<std::string>{c.defaultLabel});
  }
}

// Every question and dialog stands centred on the main window, wherever
// that stands; a dialog larger than the room left of the screen stays on
// the screen.
TEST_F(ToolkitWindowsTest, QuestionsAndDialogsStandCentredOnTheMainWindow) {
  if (!g_find_program_in_path("xdotool")) GTEST_SKIP() << "no xdotool";
  unsetenv("VORLA_NONINTERACTIVE");
  OwnerWindow owner(180, 120, 400, 300);
  if (!owner.Made()) GTEST_SKIP() << SDL_GetError();
  int midX = 0, midY = 0;
  owner.Middle(midX, midY);
  ASSERT_GT(midX, 200) << "the owner is not where it was put";
  constexpr UINT kCentredDialog = 9102;
  static const DialogTemplate centred = {
      "Dialog Under Test", 120, 50, "MS Sans Serif", 8,
      {
          {DialogControlKind::DefaultButton, IDOK, "OK", 5, 30, 30, 12},
          {DialogControlKind::Button, IDCANCEL, "Cancel", 40, 30, 30, 12},
      },
  };
  RegisterDialogTemplate(kCentredDialog, &centred);
  struct Case {
    const char* title;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"Box Under Test",
       [] { MessageBox(nullptr, "Save changes to the scene before it is cleared?", "Box Under Test", MB_YESNOCANCEL); }},
      {"Dialog Under Test",
       [] {
         CDialog dialog(kCentredDialog);
         dialog.DoModal();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    int x = 0, y = 0, w = 0, h = 0;
    const bool closed = WhileShown(
        c.title, c.open,
        [&](GtkWidget* window) {
          GdkWindow* native = gtk_widget_get_window(window);
          gdk_window_get_origin(native, &x, &y);
          w = gdk_window_get_width(native);
          h = gdk_window_get_height(native);
        },
        "Escape");
    EXPECT_TRUE(closed);
    ASSERT_GT(w, 0);
    EXPECT_NEAR(x + w / 2, midX, 2) << "at " << x << "," << y << " size " << w << "x" << h;
    EXPECT_NEAR(y + h / 2, midY, 2) << "at " << x << "," << y << " size " << w << "x" << h;
  }
  // The progress window of a long job too.
  {
    ProgressWindow progress;
    progress.Open("Progress Under Test", [] {});
    Settle();
    GtkWidget* window = FindToplevel("Progress Under Test");
    ASSERT_NE(window, nullptr);
    int x = 0, y = 0;
    GdkWindow* native = gtk_widget_get_window(window);
    gdk_window_get_origin(native, &x, &y);
    EXPECT_NEAR(x + gdk_window_get_width(native) / 2, midX, 2);
    EXPECT_NEAR(y + gdk_window_get_height(native) / 2, midY, 2);
    progress.Close();
  }
  // Near the screen's edge a window that would stand past it keeps on it.
  int screenX = 0, screenY = 0;
  ASSERT_TRUE(CentredOnOwner(nullptr, 4000, 3000, screenX, screenY));
  EXPECT_EQ(screenX, 0);
  EXPECT_EQ(screenY, 0);
}

TEST_F(ToolkitWindowsTest, EscapeCancelsAModalDialogAndReturnTakesItsDefault) {
  if (!g_find_program_in_path("xdotool")) GTEST_SKIP() << "no xdotool";
  unsetenv("VORLA_NONINTERACTIVE");
  constexpr UINT kKeysDialog = 9101;
  static const DialogTemplate keys = {
      "Keys Under Test", 100, 40, "MS Sans Serif", 8,
      {
          {DialogControlKind::Edit, 100, nullptr, 5, 5, 60, 12},
          {DialogControlKind::DefaultButton, IDOK, "OK", 5, 22, 30, 12},
          {DialogControlKind::Button, IDCANCEL, "Cancel", 40, 22, 30, 12},
      },
  };
  RegisterDialogTemplate(kKeysDialog, &keys);
  struct Press {
    const char* key;
    INT_PTR answer;
  };
  for (const Press& press : {Press{"Escape", IDCANCEL}, Press{"Return", IDOK}}) {
    SCOPED_TRACE(press.key);
    struct Run {
      const char* key;
      int ticks = 0;
      bool sent = false, timedOut = false;
    } run{press.key};
    // Sent once the dialog is on screen; a dialog the key did not answer is
    // closed from the title bar after 20 s, and the test fails.
    const guint source = g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Run*>(data);
          GtkWidget* window = FindToplevel("Keys Under Test");
          if (!window || !gtk_widget_get_mapped(window)) return G_SOURCE_CONTINUE;
          if (++r->ticks == 200) {
            r->timedOut = true;
            gtk_window_close(GTK_WINDOW(window));
          }
          if (r->sent || r->ticks < 3) return G_SOURCE_CONTINUE;
          r->sent = true;
          const std::string command = std::string("xdotool key ") + r->key;
          g_spawn_command_line_async(command.c_str(), nullptr);
          return G_SOURCE_CONTINUE;
        },
        &run);
    CDialog dialog(kKeysDialog);
    const INT_PTR answer = dialog.DoModal();
    g_source_remove(source);
    EXPECT_TRUE(run.sent);
    EXPECT_FALSE(run.timedOut) << "the key did not close the dialog";
    EXPECT_EQ(answer, press.answer);
    EXPECT_EQ(FindToplevel("Keys Under Test"), nullptr);
  }
}

}  // namespace
