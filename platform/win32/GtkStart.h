// Starts GTK for the dialogs and windows that use it. GTK would otherwise
// switch the process to the user's locale, and every number the program
// prints or reads (bus lines, scripts, fields) would take a decimal comma.
#pragma once

// gtk_init_check, with the locale kept as it is.
bool GtkInitKeepingLocale();
