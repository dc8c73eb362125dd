#include "exchange/CMisc.h"

// The developer script host drove a Windows paint program through the
// Windows script engine; neither exists here, so the command does nothing.
void CMisc::ActiveXTest() {}
