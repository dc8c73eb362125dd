// Opening a web address or a document with the desktop's preferred program.
#pragma once
#include <string>

// Hands the address to "xdg-open" as one argument, never through a shell.
// False when the opener could not be started or soon reported a failure
// (no program for the address); it is not waited for any longer.
bool OpenWithDesktop(const std::string& address);
