// "HDR" "Test": the developer's light bake of one Radiance environment. The
// source file and the output folder are settings under the user data folder.
#include "exchange/CMisc.h"
#include "render/CRecentPaths.h"
#include "render/HdrLightBake.h"

namespace {
const char kBakeSource[] = "/lights/hdr/Source.hdr";
const char kBakeOutput[] = "/lights/hdr/out";
}  // namespace

void CMisc::HdrTest() { RunHdrLightBake(UserDataFolder() + kBakeSource, UserDataFolder() + kBakeOutput); }
