#include "platform/win32/GtkModal.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/win32/TerminationSignals.h"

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

// Wakes the wait now and then to look for terminate requests.
gboolean Tick(gpointer) { return G_SOURCE_CONTINUE; }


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

GdkWindow* SetTransientFor(GtkWidget* dialog, HWND owner) {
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

void SetDialogOwnerWindow(HWND window) { g_owner = window; }

HWND DialogOwnerWindow() { return g_owner; }

int RunModalGtkDialog(GtkDialog* dialog, HWND owner, bool (*accept)(int, void*), void* data, bool* interrupted) {
  GtkWidget* widget = GTK_WIDGET(dialog);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  GdkWindow* parent = SetTransientFor(widget, owner ? owner : g_owner);
  Wait wait{accept, data};
  const gulong handler = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &wait);
  // Escape and the close box give a response; the dialog itself stays.
  const gulong keep = g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  const gulong focus = g_signal_connect(dialog, "map-event", G_CALLBACK(FocusWhenMapped), nullptr);
  gtk_widget_show(widget);
  gtk_window_present(GTK_WINDOW(dialog));
  const unsigned requests = TerminationRequests();
  const guint tick = g_timeout_add(50, Tick, nullptr);
  bool stopped = false;
  while (!wait.done) {
    if (TerminationRequests() != requests) {
      stopped = true;
      wait.response = GTK_RESPONSE_CANCEL;
      break;
    }
    gtk_main_iteration_do(TRUE);
  }
  g_source_remove(tick);
  g_signal_handler_disconnect(dialog, handler);
  g_signal_handler_disconnect(dialog, keep);
  g_signal_handler_disconnect(dialog, focus);
  gtk_widget_hide(widget);
  while (gtk_events_pending()) gtk_main_iteration();
  if (parent) g_object_unref(parent);
  GiveKeyboardBackToOwner(owner);
  if (interrupted) *interrupted = stopped;
  return wait.response;
}
