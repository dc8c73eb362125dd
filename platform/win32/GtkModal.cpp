#include "platform/win32/GtkModal.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/win32/TerminationSignals.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

HWND g_owner = nullptr;

struct Wait {
  bool (*accept)(int, void*);
  void* data;
  int response = GTK_RESPONSE_NONE;
  bool done = false;
};

void OnResponse(GtkDialog*, int response, gpointer user) {
  auto* wait = static_cast<Wait*>(user);
  if (wait->accept && !wait->accept(response, wait->data)) return;
  wait->response = response;
  wait->done = true;
}

// The keyboard to the dialog once it is on screen: asked before, while it
// is not yet mapped, the system refuses when there is no window manager.
gboolean FocusWhenMapped(GtkWidget* widget, GdkEvent*, gpointer) {
  if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_focus(window, GDK_CURRENT_TIME);
  return FALSE;
}

// The owner's native window as a dialog's parent, so that a window manager
// keeps the dialog above it. Null when the owner is no X window.
GdkWindow* ForeignOwner(GtkWidget* dialog, HWND owner) {
#ifdef GDK_WINDOWING_X11
  if (!owner) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(owner), &info) || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
  gtk_widget_realize(dialog);
  GdkWindow* parent = gdk_x11_window_foreign_new_for_display(display, info.info.x11.window);
  if (parent) gdk_window_set_transient_for(gtk_widget_get_window(dialog), parent);
  return parent;
#else
  (void)dialog;
  (void)owner;
  return nullptr;
#endif
}

struct OpenDialog {
  GtkWindow* window;
  GdkWindow* foreignOwner;  // owned reference, or null
};

std::vector<OpenDialog>& OpenDialogs() {
  static std::vector<OpenDialog> open;
  return open;
}

// The dialog opened last of those still open.
GtkWindow* TopModalWindow() { return OpenDialogs().empty() ? nullptr : OpenDialogs().back().window; }

SDialogOwnerHooks g_hooks;
std::thread::id g_hooksThread = std::this_thread::get_id();
guint g_service = 0;

SDL_Window* OwnerOf(HWND owner) { return static_cast<SDL_Window*>(owner ? owner : g_owner); }

// The owner lets go of the mouse before a dialog needs it: the drag under
// way ends, and neither SDL's capture of a held button nor the system's
// own grab of the press keeps the pointer from the dialog. SDL learns of
// the release as if the button had come up over the owner, so that it
// neither captures again nor drops the next press as a repeat.
void ReleaseOwnerMouse(HWND owner) {
  if (g_hooks.endDrag) g_hooks.endDrag();
  SDL_Window* window = OwnerOf(owner);
  if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (SDL_GetWindowGrab(window)) SDL_SetWindowGrab(window, SDL_FALSE);
  SDL_PumpEvents();
  const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
#ifdef GDK_WINDOWING_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    for (unsigned button = 1; button <= 5; ++button) {
      if (!(held & SDL_BUTTON(button))) continue;
      XEvent release{};
      release.xbutton.type = ButtonRelease;
      release.xbutton.display = display;
      release.xbutton.window = xwindow;
      release.xbutton.root = DefaultRootWindow(display);
      release.xbutton.button = button;
      release.xbutton.state = Button1Mask << (button - 1);
      release.xbutton.same_screen = True;
      XSendEvent(display, xwindow, False, ButtonReleaseMask, &release);
    }
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
  }
#endif
  (void)held;
  SDL_PumpEvents();
  // The drag has ended already: these releases are SDL's bookkeeping.
  SDL_FlushEvent(SDL_MOUSEBUTTONUP);
}

// Puts the open dialogs back above the owner, bottom one first.
void RaiseOpenDialogs() {
  for (const OpenDialog& d : OpenDialogs())
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(d.window)); w && gtk_widget_get_visible(GTK_WIDGET(d.window)))
      gdk_window_raise(w);
}

// While dialogs are open the owner's events are read now and then: SDL
// answers the system's pings as it reads, what uncovers the owner shows
// its picture again (and the dialogs stay above it), and an owner
// destroyed meanwhile is reported. Everything else stays queued for the
// owner's own loop.
gboolean ServiceOwner(gpointer) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) || OpenDialogs().empty()) return G_SOURCE_CONTINUE;
  SDL_PumpEvents();
  bool lost = false, exposed = false;
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT) > 0)
    if (IsWindowDestroyedEvent(e, g_owner)) lost = true;
  std::vector<SDL_Event> kept;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0) {
    if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
      exposed = true;
    else
      kept.push_back(e);
  }
  if (!kept.empty()) SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, 0, 0);
  if (lost && g_hooks.lost) g_hooks.lost();
  if (exposed) {
    if (g_hooks.repaint) g_hooks.repaint();
    RaiseOpenDialogs();
  }
  return G_SOURCE_CONTINUE;
}

// The owner was disabled while the dialog was up: what was pressed on it
// meanwhile is not taken afterwards. Releases and moves still arrive, so
// no key or button stays held.
void DropPressesOfTheWait() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_PumpEvents();
  SDL_FlushEvent(SDL_KEYDOWN);
  SDL_FlushEvent(SDL_TEXTINPUT);
  SDL_FlushEvent(SDL_MOUSEBUTTONDOWN);
  SDL_FlushEvent(SDL_MOUSEWHEEL);
}

// One key typed ahead, as the dialog's focused field would have taken it.
void TypeInto(GtkWindow* dialog, const SDL_Event& e) {
  GtkWidget* focus = gtk_window_get_focus(dialog);
  GtkEditable* field = focus && GTK_IS_EDITABLE(focus) ? GTK_EDITABLE(focus) : nullptr;
  if (e.type == SDL_TEXTINPUT) {
    if (!field) return;
    gtk_editable_delete_selection(field);
    gint at = gtk_editable_get_position(field);
    gtk_editable_insert_text(field, e.text.text, -1, &at);
    gtk_editable_set_position(field, at);
    return;
  }
  if (e.type != SDL_KEYDOWN) return;
  switch (e.key.keysym.sym) {
    case SDLK_BACKSPACE:
      if (!field) break;
      if (gint start, end; gtk_editable_get_selection_bounds(field, &start, &end)) {
        gtk_editable_delete_selection(field);
      } else if (const gint at = gtk_editable_get_position(field); at > 0) {
        gtk_editable_delete_text(field, at - 1, at);
      }
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: gtk_window_activate_default(dialog); break;
    default: break;  // printable keys arrive as text
  }
}

}  // namespace

void HandTypeAheadToDialog(GtkWindow* dialog) {
  if (!dialog || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Every key the X server gave the owner before the dialog took the
  // keyboard is in the owner's queue once both connections are in step.
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(dialog)));
  SDL_PumpEvents();
  const int count = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT);
  if (count <= 0) return;
  std::vector<SDL_Event> typed(static_cast<size_t>(count));
  const int got = SDL_PeepEvents(typed.data(), count, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT);
  // Out of the owner's queue before a typed Return may end the dialog.
  SDL_FlushEvent(SDL_KEYDOWN);
  SDL_FlushEvent(SDL_TEXTINPUT);
  for (int i = 0; i < got; ++i) TypeInto(dialog, typed[static_cast<size_t>(i)]);
}

void GiveKeyboardBackToOwner(HWND owner) {
  DropPressesOfTheWait();
  // As when a box closes on Windows; without a window manager nobody else
  // gives it back.
  if (HWND back = owner ? owner : g_owner; back && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_RaiseWindow(static_cast<SDL_Window*>(back));
    SDL_SetWindowInputFocus(static_cast<SDL_Window*>(back));
  }
}

GdkWindow* SetTransientFor(GtkWidget* dialog, HWND owner) { return ForeignOwner(dialog, owner); }

void SetDialogOwnerWindow(HWND window) { g_owner = window; }

HWND DialogOwnerWindow() { return g_owner; }

void SetDialogOwnerHooks(const SDialogOwnerHooks& hooks) {
  g_hooks = hooks;
  g_hooksThread = std::this_thread::get_id();
}

void PrepareOwnerForDialog(HWND owner) {
  // The owner is looked after on its own thread only.
  if (std::this_thread::get_id() != g_hooksThread) return;
  ReleaseOwnerMouse(owner);
  // Once: a dialog over a dialog finds the owner cleared already.
  if (OpenDialogs().empty() && g_hooks.clear) g_hooks.clear();
}

bool CentredOnOwner(HWND owner, int width, int height, int& x, int& y) {
  SDL_Window* window = OwnerOf(owner);
  if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) return false;
  int left = 0, top = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &left, &top);
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0) return false;
  x = left + (w - width) / 2;
  y = top + (h - height) / 2;
  // Never off the owner's screen, the top-left corner last: a dialog
  // larger than the screen keeps its title bar and first fields on it.
  SDL_Rect screen{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetDisplayBounds(display, &screen) == 0 && screen.w > 0 && screen.h > 0) {
    x = std::max(std::min(x, screen.x + screen.w - width), screen.x);
    y = std::max(std::min(y, screen.y + screen.h - height), screen.y);
  }
  return true;
}

namespace {

struct Centring {
  HWND owner;
  int width, height;  // the size the place was chosen for
  gulong handler = 0;
};

void FreeCentring(gpointer data, GClosure*) { delete static_cast<Centring*>(data); }

// A window that came out another size than it was measured (a chooser
// that takes the size it had last time) is centred again at that size,
// once, as it shows.
gboolean RecentreAtMappedSize(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* centring = static_cast<Centring*>(data);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  int x = 0, y = 0;
  if ((width != centring->width || height != centring->height) &&
      CentredOnOwner(centring->owner, width, height, x, y))
    gtk_window_move(GTK_WINDOW(widget), x, y);
  g_signal_handler_disconnect(widget, centring->handler);  // frees `centring`
  return FALSE;
}

}  // namespace

void CentreOnOwner(GtkWindow* window, HWND owner) {
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(GTK_WIDGET(window), nullptr, &natural);
  width = std::max(width, natural.width);
  height = std::max(height, natural.height);
  int x = 0, y = 0;
  if (!CentredOnOwner(owner, width, height, x, y)) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    return;
  }
  gtk_window_set_position(window, GTK_WIN_POS_NONE);
  gtk_window_move(window, x, y);
  auto* centring = new Centring{owner, width, height};
  centring->handler = g_signal_connect_data(window, "map-event", G_CALLBACK(RecentreAtMappedSize), centring,
                                            FreeCentring, GConnectFlags(0));
}

void BeginModalWindow(GtkWindow* window, HWND owner) {
  PrepareOwnerForDialog(owner);
  gtk_window_set_modal(window, TRUE);
  OpenDialog open{window, nullptr};
  if (GtkWindow* under = TopModalWindow()) {
    // A dialog opened from a dialog belongs to it, not to the main window.
    gtk_window_set_transient_for(window, under);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
  } else {
    // Over the main window, wherever it stands, as a box owned by it.
    CentreOnOwner(window, owner);
    open.foreignOwner = ForeignOwner(GTK_WIDGET(window), owner ? owner : g_owner);
  }
  OpenDialogs().push_back(open);
  if (!g_service) g_service = g_timeout_add(50, ServiceOwner, nullptr);
}

void EndModalWindow(GtkWindow* window, HWND owner) {
  auto& open = OpenDialogs();
  for (auto it = open.end(); it != open.begin();) {
    --it;
    if (it->window != window) continue;
    if (it->foreignOwner) g_object_unref(it->foreignOwner);
    open.erase(it);
    break;
  }
  if (open.empty() && g_service) {
    g_source_remove(g_service);
    g_service = 0;
  }
  if (GtkWindow* under = TopModalWindow()) {
    // Back to the dialog it was opened from, which stays above the owner.
    DropPressesOfTheWait();
    gtk_window_present(under);
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(under))) gdk_window_focus(w, GDK_CURRENT_TIME);
    return;
  }
  GiveKeyboardBackToOwner(owner);
}

int RunModalGtkDialog(GtkDialog* dialog, HWND owner, bool (*accept)(int, void*), void* data, bool* interrupted) {
  GtkWidget* widget = GTK_WIDGET(dialog);
  BeginModalWindow(GTK_WINDOW(dialog), owner);
  Wait wait{accept, data};
  const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &wait);
  // Escape and the close box give a response; the dialog itself stays.
  const gulong keep = g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  const gulong focus = g_signal_connect(dialog, "map-event", G_CALLBACK(FocusWhenMapped), nullptr);
  gtk_widget_show(widget);
  gtk_window_present(GTK_WINDOW(dialog));
  const unsigned requests = TerminationRequests();
  bool stopped = false;
  // The owner's service wakes the wait now and then to look for terminate
  // requests.
  while (!wait.done) {
    if (TerminationRequests() != requests) {
      stopped = true;
      wait.response = GTK_RESPONSE_CANCEL;
      break;
    }
    gtk_main_iteration_do(TRUE);
  }
  g_signal_handler_disconnect(dialog, handler);
  g_signal_handler_disconnect(dialog, keep);
  g_signal_handler_disconnect(dialog, focus);
  gtk_widget_hide(widget);
  while (gtk_events_pending()) gtk_main_iteration();
  EndModalWindow(GTK_WINDOW(dialog), owner);
  if (interrupted) *interrupted = stopped;
  return wait.response;
}
