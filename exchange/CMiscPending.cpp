// Commands the "Misc" table dispatches whose features have not landed yet:
// creation, clipboard and proxies; mesh and adaptive-mesh commands; the
// mesh items' side of the widget;
// transforms, alignment and framing; animation frames; image inflation; and
// the developer tests. The table has already checked the argument; each
// handler does nothing until its feature lands.
#include "exchange/CMisc.h"

void CMisc::EditCommand(const std::string&) {}
void CMisc::MergeAll() {}
void CMisc::FitToImage() {}
void CMisc::BakeActions() {}
void CMisc::DynaReduce(uint32_t) {}
void CMisc::FrameViews(bool) {}
void CMisc::AlignSelection(const CVec3&) {}
void CMisc::DoTransform(bool) {}
void CMisc::RotateSelection(const CVec3&) {}
void CMisc::DistributeSelection(const CVec3&) {}
void CMisc::MirrorSelection(const CVec3&) {}
void CMisc::SetFrame(uint32_t) {}
void CMisc::InflateImage() {}
void CMisc::ActiveXTest() {}
void CMisc::OstraTest() {}
