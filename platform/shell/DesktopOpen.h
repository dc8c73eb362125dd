// Opening a web address or a document with the desktop's preferred program.
#pragma once
#include <string>

// Hands the address to "xdg-open" as one argument, never through a shell,
// and does not wait for it. False when the opener could not be started.
bool OpenWithDesktop(const std::string& address);
