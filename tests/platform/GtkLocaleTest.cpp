// Starting GTK leaves the process's number format alone, even when the
// user's locale writes a decimal comma.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/GtkStart.h"

TEST(GtkStart, KeepsTheCLocaleForNumbers) {
  // Whatever GTK would choose comes from the environment.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  GtkInitKeepingLocale();  // with or without a display
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  EXPECT_STREQ(buffer, "1.5");
}
