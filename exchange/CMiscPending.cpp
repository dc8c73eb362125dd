// Commands the "Misc" table dispatches whose features live elsewhere and have
// not landed yet: image inflation, the developer tests, the action bake and
// the UV unwrap. Each does nothing until its owner builds it.
#include "exchange/CMisc.h"

void CMisc::InflateImage() {}
void CMisc::OstraTest() {}
void BakeActionItem(CEditAction*) {}

// The developer script host drove a Windows paint program through the
// Windows script engine; neither exists here, so the command does nothing.
void CMisc::ActiveXTest() {}
