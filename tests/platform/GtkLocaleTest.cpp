// Starting GTK leaves the process's number format alone, even when the
// user's locale writes a decimal comma.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/GtkStart.h"

TEST(GtkStart, KeepsTheCLocaleForNumbers) {
  // The locale must exist, or the test could not tell anything.
  locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  ASSERT_NE(german, static_cast<locale_t>(0)) << "the de_DE.UTF-8 locale is not installed";
  freelocale(german);
  // Whatever GTK would choose comes from the environment.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  GtkInitKeepingLocale();  // with or without a display
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  EXPECT_STREQ(buffer, "1.5");
}
