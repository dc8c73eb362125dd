#include "platform/win32/GtkStart.h"

#include <gtk/gtk.h>

bool GtkInitKeepingLocale() {
  // Must come before the first initialisation, and only once.
  static const bool disabled = (gtk_disable_setlocale(), true);
  (void)disabled;
  return gtk_init_check(nullptr, nullptr);
}
