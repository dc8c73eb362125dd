// Native GTK dialogs over the program's SDL windows: kept above their owner
// (the main window when the caller names none), waited for in a loop of
// their own, and given up when the process is asked to end meanwhile.
#pragma once
#include <gtk/gtk.h>

#include "platform/win32/win32.h"

// The window that dialogs without an owner belong to.
void SetDialogOwnerWindow(HWND window);
HWND DialogOwnerWindow();

// Shows the dialog modal over `owner` and waits until it gives a response
// that `accept` takes (null takes every response). A terminate request
// while it is open ends the wait with GTK_RESPONSE_CANCEL and sets
// `interrupted` when given. The dialog is hidden, not destroyed. Presses
// on the owner made while the dialog was up are dropped.
int RunModalGtkDialog(GtkDialog* dialog, HWND owner, bool (*accept)(int response, void* data) = nullptr,
                      void* data = nullptr, bool* interrupted = nullptr);
