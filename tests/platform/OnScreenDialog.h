// Running a dialog on a real (virtual) display from a test: the test acts on
// the widgets from a timer inside the dialog's modal loop.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/mfc/CDialog.h"

inline GtkWidget* Widget(CDialog& d, int id) { return static_cast<GtkWidget*>(d.GetDlgItem(id)->m_hWnd); }

// Runs the dialog; `user` is called once it is on screen.
template <class Dialog>
INT_PTR RunOnScreen(Dialog& dialog, std::type_identity_t<std::function<void(Dialog&)>> user) {
  struct Call {
    Dialog* dialog;
    std::function<void(Dialog&)> user;
  } call{&dialog, std::move(user)};
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        c->user(*c->dialog);
        return G_SOURCE_REMOVE;
      },
      &call);
  return dialog.DoModal();
}
