/*
 * Holds the lighting and camera settings and the environment textures that go with them. Choosing
 * an environment checks its files, then stores its folder, ambient scale and light position and
 * drops the old textures. The new textures are created later, when LoadEnvironmentTextures finds
 * empty slots and a device. The settings live in one shared record, changed by text commands, by
 * the file dialog and by a reset.
 */
#include "render/SLighting.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/AppServices.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "render/CShadowMap.h"

namespace {

// Rows follow LightingSettingIndex, so a new setting needs its row at the same position; row 10,
// {1, 100, 20}, belongs to kCamDistance.
const SLightingRange kRanges[kLightingSettingCount] = {
    {0, 1, 1},       {0, 1, 0.5f},    {0, 1, 1},     {0, 1, 0.5f}, {0, 1, 0.5f},
    {0, 1, 0.5f},    {0, 1, 0.5f},    {-20, 20, 4.5f}, {-20, 20, 7.5f}, {-20, 20, -10.5f},
    {1, 100, 20},    {0, 2, 1},       {-1, 1, 0},    {-10, 10, -2}, {-10, 10, 0}};

const char kGroupNames[SLighting::kGroups] = {'A', 'D', 'S'};
// Textures per letter, giving A0, A1, D0, D1 and S0 to S5. The same letters and numbers form the
// file names and the effect's parameter names.
const int kGroupCounts[SLighting::kGroups] = {2, 2, 6};
// Textures larger than this on a side are refused as damaged.
constexpr int kMaxTextureSide = 8192;
// The ambient scale an environment may ask for.
constexpr float kMaxAmbientScale = 1000.0f;

std::string TextureFile(const std::string& folder, int group, int n) {
  return folder + "/" + kGroupNames[group] + std::to_string(n) + ".png";
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsAbsolute(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

// The first line of a small text file; false when it cannot be opened.
bool ReadFirstLine(const std::string& path, std::string& line) {
  FILE* f = NativeFOpen(path, "r");
  if (!f) return false;
  char buffer[256] = {};
  // At most 255 characters are read. An empty file gives an empty line and true, so callers see it
  // as present and not as missing.
  line = fgets(buffer, sizeof buffer, f) ? buffer : "";
  fclose(f);
  return true;
}

void Report(const std::string& path, const std::string& why) {
  const std::string text = "Cannot load the lighting environment\n" + path + "\n\n" + why;
  MessageBox(nullptr, text.c_str(), "Vorla 3D", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

const SLightingRange& LightingRange(int index) {
  // An index out of range falls back to the first row, so the returned reference is valid.
  if (index < 0 || index >= kLightingSettingCount) index = 0;
  return kRanges[index];
}

// Strips the extension from the file name: /sky/Noon.hdr gives /sky/Noon. A dot in a parent folder
// does not count, so /sky.v2/Noon comes back unchanged.
std::string EnvironmentFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return path;
  return path.substr(0, dot);
}

std::string DefaultEnvironmentPath() {
  const std::string install = InstallFolder();
  return install.empty() ? std::string() : install + "/lighting/DefaultSky.hdr";
}

// Built on first use, and the constructor loads the shipped environment. Code reached from that
// constructor must not call this function, because a static may not be re-entered while it is
// being built.
SLighting& GetLighting() {
  static SLighting lighting;
  return lighting;
}

SLighting::SLighting() {
  // Defaults go in before the load, which then overwrites the ambient setting. If the load fails,
  // the defaults remain.
  for (int i = 0; i < kLightingSettingCount; ++i) settings[i] = kRanges[i].defaultValue;
  LoadShippedEnvironment();
  ReleaseEnvironmentTextures();
}

void SLighting::LoadShippedEnvironment() {
  Register();
  const std::string shipped = DefaultEnvironmentPath();
  if (!shipped.empty()) LoadHdrEnvironment(shipped, false);
}

SLighting::~SLighting() {
  // At process exit the device may be gone before this record: its textures went with it.
  if (g_pDevice) ReleaseEnvironmentTextures();
}

// Same order as the constructor: in reverse, the defaults would wipe out the ambient value the
// environment brings. Camera settings return to their defaults too.
void SLighting::ResetToDefaults() {
  for (int i = 0; i < kLightingSettingCount; ++i) settings[i] = kRanges[i].defaultValue;
  const std::string shipped = DefaultEnvironmentPath();
  if (!shipped.empty()) LoadHdrEnvironment(shipped, false);
}

int SLighting::OnMessage(const std::string& command, const std::string& argument) {
  AppService::RequestRedraw(2);
  // The argument holds an index and a value. An index outside the table changes no setting, though
  // the redraw is still requested.
  if (command == "SetF") {
    int32_t index = 0;
    float value = 0;
    ParseIntFloat(argument, index, value);
    if (index >= 0 && index < kLightingSettingCount) settings[index] = value;
    AppService::RequestRedraw(6);
  } else if (command == "HDR" && argument == "Load") {
    LoadHdrEnvironmentFromDialog();
  }
  return 0;
}

// Takes the path of an .hdr file but reads the folder of the same name beside it; the .hdr itself
// is not opened here. Returns false with the current environment untouched when a check fails, and
// shows the reason if report is set.
bool SLighting::LoadHdrEnvironment(const std::string& given, bool report) {
  // A relative name is taken from the user data folder, as the dialog leaves it.
  std::string path = given;
  if (!IsAbsolute(path) && !UserDataFolder().empty()) path = UserDataFolder() + "/" + path;
  const std::string envFolder = EnvironmentFolderOf(path);
  if (envFolder.empty() || !IsFolder(envFolder)) {
    if (report) Report(given, "Its folder " + envFolder + " is missing.");
    return false;
  }
  // Check everything before anything changes, so a bad environment keeps the current one.
  for (int g = 0; g < kGroups; ++g)
    for (int n = 0; n < kGroupCounts[g]; ++n) {
      const std::string file = TextureFile(envFolder, g, n);
      D3DXIMAGE_INFO info{};
      // Reads just the image header, so all ten textures can be checked without creating any.
      if (FAILED(D3DXGetImageInfoFromFile(NativePath(file).c_str(), &info))) {
        if (report) Report(given, "The texture " + file + " is missing or damaged.");
        return false;
      }
      if (info.Width == 0 || info.Height == 0 || info.Width > kMaxTextureSide || info.Height > kMaxTextureSide) {
        if (report) Report(given, "The texture " + file + " is too large.");
        return false;
      }
    }
  // A missing AmbientScale.txt is allowed and means 1; one that is present but unreadable fails
  // the load.
  float ambient = 1.0f;
  std::string line;
  if (ReadFirstLine(envFolder + "/AmbientScale.txt", line)) {
    // The finite test is needed because %f also accepts "nan" and "inf", and a NaN would pass both
    // range comparisons.
    if (sscanf(line.c_str(), "AmbientScale: %f", &ambient) != 1 || !std::isfinite(ambient) || ambient < 0 ||
        ambient > kMaxAmbientScale) {
      if (report) Report(given, "Its AmbientScale.txt is damaged.");
      return false;
    }
  }
  bool haveBright = false;
  float bright[3] = {10, 10, -10};
  if (ReadFirstLine(envFolder + "/raw/DiffuseBright.txt", line)) {
    const int read = sscanf(line.c_str(), "Bright: %f, %f, %f", &bright[0], &bright[1], &bright[2]);
    // One number is enough, and the others keep their initial values: "Bright: 3" gives (3, 10,
    // -10).
    if (read < 1 || !std::isfinite(bright[0]) || !std::isfinite(bright[1]) || !std::isfinite(bright[2])) {
      if (report) Report(given, "Its raw/DiffuseBright.txt is damaged.");
      return false;
    }
    haveBright = true;
  }

  // From here on nothing returns false. The slots must be emptied because LoadEnvironmentTextures
  // fills just the empty ones and would otherwise keep showing the old folder's images.
  ReleaseEnvironmentTextures();
  folder = envFolder;
  settings[kLightAmbient] = ambient;
  if (haveBright) {
    float x = bright[0], y = bright[1], z = bright[2];
    const float length = std::sqrt(x * x + y * y + z * z);
    // A zero vector has no direction, so the division is skipped and zeros are passed on.
    if (length != 0) {
      x /= length;
      y /= length;
      z /= length;
    }
    // The negative factor puts the light opposite the bright vector at a distance of about 13.05.
    // A bright vector of (0, 2, 0) becomes (0, 1, 0), then about (0, -13.05, 0).
    const float scale = -10.0f * 1.3054831f;
    SetLightPosition(x * scale, y * scale, z * scale);
  } else {
    ResetLightPosition();
  }
  return true;
}

// Cheap to repeat: a filled slot is not loaded again. A file that fails leaves its slot null and
// is tried again on the next call.
void SLighting::LoadEnvironmentTextures() {
  ID3DXEffect* effect = GetEffect();
  for (int g = 0; g < kGroups; ++g)
    for (int n = 0; n < kGroupCounts[g]; ++n) {
      IDirect3DTexture9*& slot = textures[g][n];
      if (!slot && g_pDevice && !folder.empty()) {
        ChangeToUserDataFolder();
        if (FAILED(D3DXCreateTextureFromFileEx(g_pDevice, NativePath(TextureFile(folder, g, n)).c_str(),
                                               D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                               &slot)))
          slot = nullptr;
      }
      if (effect) {
        const std::string name = std::string("txEnv") + kGroupNames[g] + std::to_string(n);
        // Bound on each call, also when the slot is null, so the effect does not keep a texture
        // that has been released.
        effect->SetTexture(name.c_str(), slot);
      }
    }
}

void SLighting::ReleaseEnvironmentTextures() {
  for (auto& group : textures)
    for (IDirect3DTexture9*& t : group)
      if (t) {
        t->Release();
        // Clearing the pointer prevents a second release and marks the slot for reloading.
        t = nullptr;
      }
}

void LoadHdrEnvironmentFromDialog() {
  ChangeToUserDataFolder();
  CFileDialog dialog(TRUE, "hdr", CRecentPaths::GetPath(1).c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "HDR (*.hdr) |*.HDR|All Files (*.*) |*.*||");
  // Cancelling leaves both the environment and the remembered path alone.
  if (dialog.DoModal() != IDOK) return;
  const std::string path = static_cast<const char*>(dialog.GetPathName());
  if (path.size() < 4) return;
  // Remembered before loading, so the dialog starts from this path next time even if the
  // environment is refused.
  CRecentPaths::SetPath(1, path);
  GetLighting().LoadHdrEnvironment(path);
}
