// Native GTK dialogs over the program's SDL windows: kept above their owner
// (the main window when the caller names none, the dialog under them when
// they open from one), waited for in a loop of their own, and given up when
// the process is asked to end meanwhile. While any is open the main window
// keeps its picture, answers the system and never rises over them.
#pragma once
#include <gtk/gtk.h>

#include "platform/win32/win32.h"

// The window that dialogs without an owner belong to.
void SetDialogOwnerWindow(HWND window);
HWND DialogOwnerWindow();

// What the owner's program does around dialogs. `endDrag`: before a dialog
// takes the mouse, the drag under way ends (its release will go to the
// dialog). `repaint`: the owner's last picture shown again where a dialog
// or a popup of one left it. `lost`: the owner window was destroyed while
// a dialog was open. `clear`: before the first dialog shows, the owner
// draws itself anew without what belonged to the moment before (an open
// menu, a tool tip). Null: nothing.
struct SDialogOwnerHooks {
  void (*endDrag)() = nullptr;
  void (*repaint)() = nullptr;
  void (*lost)() = nullptr;
  void (*clear)() = nullptr;
};
void SetDialogOwnerHooks(const SDialogOwnerHooks& hooks);

// What happens to the owner before any question or dialog, also one that
// is answered without being shown: the owner lets go of the mouse and,
// when no other dialog is open, clears itself (see the hooks).
void PrepareOwnerForDialog(HWND owner);

// Where a window of that size goes to stand centred on the owner (null:
// the dialogs' owner window), kept on the owner's screen; false when the
// owner's place is not known.
bool CentredOnOwner(HWND owner, int width, int height, int& x, int& y);
// Places a window that is not yet shown centred on the owner, as it will
// be on screen; a window whose size is still open is measured first.
void CentreOnOwner(GtkWindow* window, HWND owner);

// Makes the owner's native window the parent of a window of ours, so that the
// window manager keeps it above the owner. Gives the parent (to be released
// with g_object_unref once the window goes), or null when the owner is no X
// window.
GdkWindow* SetTransientFor(GtkWidget* dialog, HWND owner);

// Shows the dialog modal over `owner` and waits until it gives a response
// that `accept` takes (null takes every response). A terminate request
// while it is open ends the wait with GTK_RESPONSE_CANCEL and sets
// `interrupted` when given. The dialog is hidden, not destroyed. Presses
// on the owner made while the dialog was up are dropped.
int RunModalGtkDialog(GtkDialog* dialog, HWND owner, bool (*accept)(int response, void* data) = nullptr,
                      void* data = nullptr, bool* interrupted = nullptr);

// For dialogs that run their own wait: before showing, the window becomes
// modal and transient for the dialog under it or for `owner` (null: the
// dialogs' owner window), the owner lets go of the mouse, and the owner is
// looked after until EndModalWindow. Pairs must nest.
void BeginModalWindow(GtkWindow* window, HWND owner);
// After hiding: the keyboard goes back to the dialog under it, or to the
// owner when it was the last.
void EndModalWindow(GtkWindow* window, HWND owner);

// Keys typed on the owner after the click that opens a dialog but before
// the dialog has the keyboard go to the dialog's focused field, as Windows
// hands type-ahead to the new focus: text, Backspace, and Return for the
// default button. Taken from the owner's queue, so no shortcut sees them.
// Called once the dialog is mapped and holds the keyboard.
void HandTypeAheadToDialog(GtkWindow* dialog);

// After a dialog: presses made on the owner meanwhile are dropped and the
// keyboard goes back to the owner (null: the dialogs' owner window).
void GiveKeyboardBackToOwner(HWND owner);
