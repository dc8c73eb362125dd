// The one place a command control becomes the widget that shows it: a few
// command ids have widgets of their own, every other control gets the
// widget of its generic kind ("AppCmds.csv"), and the rest a menu button.
#pragma once
#include <string>

class AppControl;
class CSPanel;

// A new widget bound to the control; the caller owns it.
CSPanel* CreateControlWidget(AppControl& control);

// Byte-for-byte equality with a literal.
bool StringEquals(const std::string& text, const char* literal);
// The first min(n, length) characters.
std::string StringLeft(const std::string& text, size_t n);
