/*
 * Loads the compiled effect that the drawing code shares and settles which render options the
 * device can carry. Load sets the options from the device's capabilities, reads the effect, then
 * switches off options whose techniques fail validation. The effect is held in g_effect with one
 * reference of its own, exchanged through SetEffect; GetEffect lends the pointer without adding a
 * reference. A file that cannot be read and a file that is refused are kept apart, so the closing
 * message can name the right cause.
 */
#include "render/CEffectManager.h"

#include <cstdio>
#include <cstdlib>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"
#include "render/CD3DApplication.h"

const char* const kEffectFileName = "Shaders.bc";
const char* const kEffectMissingMessage = "Could not find Shaders.bc\nShutting down.";

namespace {

CEffectManager* g_manager = nullptr;
ID3DXEffect* g_effect = nullptr;

constexpr const char* kNoPixelShader2 =
    "Vorla 3D requires Pixel Shader 2.0\n\nSwitching to backup renderer: Textures, Shadows and Colours disabled!";
constexpr const char* kNo32BitIndices =
    "Vorla 3D requires 32bit Vertex Indices on Graphics Card\nOlder PCs and Laptops don't work well with Vorla, "
    "Sorry.\n\nSwitching to backup renderer: Maximum vertex count per model <= 65536.";

void ShowMessage(const char* text) { AfxMessageBox(text, MB_OK); }

// Also false when no effect is loaded, so a missing effect counts as an unsupported technique.
bool Validates(const char* technique) {
  return g_effect && SUCCEEDED(g_effect->ValidateTechnique(technique));
}

}  // namespace

CEffectManager::CEffectManager() { g_manager = this; }

CEffectManager::~CEffectManager() {
  if (g_manager == this) g_manager = nullptr;
}

CEffectManager* GetEffectManager() { return g_manager; }

ID3DXEffect* GetEffect() { return g_effect; }

void SetEffect(ID3DXEffect* effect) {
  // The new reference is taken before the old one is dropped; otherwise setting the same effect
  // again could destroy it in between.
  if (effect) effect->AddRef();
  if (g_effect) g_effect->Release();
  g_effect = effect;
}

void ReleaseEffect() {
  SetEffect(nullptr);
  // Only the pointer is forgotten: the manager object is not deleted, but GetEffectManager returns
  // null from here on.
  g_manager = nullptr;
}

namespace {
// The compiler's first message about the last rejected "Shaders.bc".
std::string g_rejection;

// The size may count the closing zero of the text, so zeros at the end are stripped: "bad" plus a
// zero byte gives "bad".
std::string FirstLine(const char* text, size_t size) {
  std::string line(text, size);
  const size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  while (!line.empty() && line.back() == '\0') line.pop_back();
  return line;
}
}  // namespace

const std::string& EffectRejection() { return g_rejection; }

bool LoadCompiledEffect() {
  g_rejection.clear();
  FILE* f = std::fopen(kEffectFileName, "rb");
  if (!f) return false;
  std::vector<char> data;
  bool read = std::fseek(f, 0, SEEK_END) == 0;
  const long size = read ? std::ftell(f) : -1;
  read = read && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (read) {
    data.resize(static_cast<size_t>(size));
    // An empty file counts as read, which lets it be reported as empty rather than missing.
    read = size == 0 || std::fread(data.data(), 1, data.size(), f) == data.size();
  }
  std::fclose(f);
  if (!read) return false;
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  if (data.empty()) {
    g_rejection = "the file is empty";
  } else if (g_pDevice &&
             SUCCEEDED(D3DXCreateEffect(g_pDevice, data.data(), static_cast<UINT>(data.size()), nullptr, nullptr,
                                        D3DXFX_NOT_CLONEABLE, nullptr, &effect, &errors))) {
    SetEffect(effect);
    // SetEffect took its own reference, so the one from creation is given back and g_effect holds
    // the only one left here.
    effect->Release();
  } else {
    if (errors && errors->GetBufferSize() > 0)
      g_rejection = FirstLine(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
    if (g_rejection.empty()) g_rejection = "the effect could not be made";
  }
  if (errors) errors->Release();
  return true;
}

// The buffer gets one extra byte for a closing zero, and length stops at the first zero byte. A
// file of 5 bytes with a zero in third place gives a buffer of 6 and a length of 2.
bool ReadWholeTextFile(const std::string& name, std::vector<char>& buffer, size_t& length) {
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (size < 0) {
    std::fclose(f);
    return false;
  }
  buffer.assign(static_cast<size_t>(size) + 1, '\0');
  const size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(size), f);
  std::fclose(f);
  buffer[got] = '\0';
  length = 0;
  while (length < got && buffer[length]) ++length;
  return true;
}

bool LoadEffectSource() {
  std::vector<char> text;
  size_t length = 0;
  if (!ReadWholeTextFile("Shaders.fx", text, length) || !g_pDevice) return false;
  ID3DXEffect* effect = nullptr;
  if (FAILED(D3DXCreateEffect(g_pDevice, text.data(), static_cast<UINT>(length), nullptr, nullptr,
                              D3DXFX_NOT_CLONEABLE, nullptr, &effect, nullptr)))
    return false;
  // Reached only after the source compiled, so a failed load leaves the current effect in use.
  SetEffect(effect);
  effect->Release();
  return true;
}

void CEffectManager::Load() {
  SetEffect(nullptr);
  D3DCAPS9 caps{};
  if (CD3DApplication* host = GetD3DHost()) caps = host->deviceCaps;
  else if (g_pDevice) g_pDevice->GetDeviceCaps(&caps);
  if (caps.PixelShaderVersion >= D3DPS_VERSION(3, 0)) AppService::SetMiscOption(kOptPixelShader3, true);
  if (caps.PixelShaderVersion >= D3DPS_VERSION(2, 0)) {
    AppService::SetMiscOption(kOptUseShaders, true);
    AppService::SetMiscOption(kOptRenderShadows, true);
  } else {
    ShowMessage(kNoPixelShader2);
  }
  // An index limit of 65536 or less overrides the options switched on above, even on a device with
  // pixel shader 3.0.
  if (caps.MaxVertexIndex <= 0x10000) {
    // The message promises the backup renderer: keep to it.
    ShowMessage(kNo32BitIndices);
    AppService::SetMiscOption(kOptUseShaders, false);
    AppService::SetMiscOption(kOptPixelShader3, false);
    AppService::SetMiscOption(kOptRenderShadows, false);
  }
  if (AppService::MiscOption(kOptUseShaders)) {
    // The effect's file name is relative, so the current folder decides where it is looked for;
    // the user data folder is set again at the end.
    ChangeToInstallFolder();
    SetEffect(nullptr);
    bool read = LoadCompiledEffect();
    // Only a failed read is tried again. A file that was read but refused returns true and is not
    // loaded twice.
    if (!read) read = LoadCompiledEffect();
    if (!g_effect) {
      // A file that is there but refused is damaged, not missing: say so, with the compiler's reason.
      const std::string text = read ? std::string(kEffectFileName) + " is damaged:\n" + g_rejection + "\nShutting down."
                                    : std::string(kEffectMissingMessage);
      ShowMessage(text.c_str());
      std::exit(EXIT_FAILURE);
    }
    // One failure among these four is enough to give up the 3.0 paths. Validation needs the loaded
    // effect, so it has to follow the load.
    if (!Validates("TechMeshShadBump3") || !Validates("TechMeshShad3") || !Validates("TechMeshShadBump") ||
        !Validates("TechMeshBump"))
      AppService::SetMiscOption(kOptPixelShader3, false);
    if (!Validates("TechMeshShad")) AppService::SetMiscOption(kOptRenderShadows, false);
    if (!Validates("TechMesh")) AppService::SetMiscOption(kOptUseShaders, false);
    g_effect->SetFloat("gDimWires", 1.0f);
  }
  ChangeToUserDataFolder();
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Effects");
}
