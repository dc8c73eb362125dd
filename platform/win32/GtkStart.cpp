#include "platform/win32/GtkStart.h"

#include <gtk/gtk.h>

#include "platform/win32/Window.h"

bool GtkInitKeepingLocale() {
  // Must come before the first initialisation, and only once.
  static const bool disabled = (gtk_disable_setlocale(), true);
  (void)disabled;
  if (!gtk_init_check(nullptr, nullptr)) return false;
  // GTK's display connection ends the process on its own when the display
  // goes; the program's handler saves the scene first.
  static const bool kept = (KeepDisplayLostHandler(), true);
  (void)kept;
  return true;
}
