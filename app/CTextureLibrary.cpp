#include "app/CTextureLibrary.h"

#include <cctype>

#include "app/AppServices.h"
#include "platform/win32/FilePath.h"
#include "render/BumpStage.h"
#include "render/CRecentPaths.h"

namespace {

template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string KeyOf(const std::string& name) {
  std::string key = name;
  MakePathRelativeToBase(key);
  return key;
}

}  // namespace

void MakePathRelativeToBase(std::string& path) {
  path = Lower(path);
  std::string base = Lower(UserDataFolder());
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return;
  const char separator = path[base.size()];
  if (separator == '/' || separator == '\\') path.erase(0, base.size() + 1);
}

CTextureLibrary& GetTextureLibrary() {
  static CTextureLibrary library;
  return library;
}

CTextureLibrary::~CTextureLibrary() { Reset(); }

void CTextureLibrary::Reset() {
  for (int i = 0; i < kSlots; ++i) {
    SafeRelease(textures[i]);
    SafeRelease(normalMaps[i]);
    names[i].clear();
    imageInfos[i] = D3DXIMAGE_INFO{};
  }
  count = 0;
  slotByName.clear();
  m_cloneCounter = 0;
}

const std::string& CTextureLibrary::GetName(int slot) const {
  static const std::string empty;
  return Valid(slot) ? names[slot] : empty;
}

HRESULT CTextureLibrary::CreateTexture(const std::string& key, UINT mipLevels, D3DFORMAT format,
                                       D3DXIMAGE_INFO* info, IDirect3DTexture9** texture) {
  *texture = nullptr;
  if (m_loader) return m_loader(key, mipLevels, format, info, texture);
  auto& deviceOf = GetAppServices().device;
  IDirect3DDevice9* device = deviceOf ? deviceOf() : nullptr;
  if (!device) return E_FAIL;
  return D3DXCreateTextureFromFileEx(device, NativePath(key).c_str(), 0, 0, mipLevels, 0, format, D3DPOOL_MANAGED,
                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, texture);
}

int CTextureLibrary::FallbackOrZero(const std::string& name, const std::string& fallback) {
  if (name == fallback) return 0;
  return Load(fallback, fallback);
}

int CTextureLibrary::GetOrLoad(const std::string& name, const std::string& fallback) {
  const auto known = slotByName.find(KeyOf(name));
  if (known != slotByName.end()) return known->second;
  if (count >= kSlots) return FallbackOrZero(name, fallback);
  ChangeToUserDataFolder();
  return Load(name, fallback);
}

int CTextureLibrary::Load(const std::string& name, const std::string& fallback) {
  ChangeToUserDataFolder();
  const std::string key = KeyOf(name);
  // A known key keeps its own slot, also once the table is full.
  const auto known = slotByName.find(key);
  if (known != slotByName.end()) return Reload(key, known->second, fallback);
  if (count >= kSlots) return FallbackOrZero(name, fallback);
  if (!key.empty() && key[0] == '!') return 0;

  const int slot = count++;
  slotByName[key] = slot;
  SafeRelease(textures[slot]);
  D3DXIMAGE_INFO info{};
  if (SUCCEEDED(CreateTexture(key, 0, D3DFMT_A8R8G8B8, &info, &textures[slot])) && textures[slot]) {
    names[slot] = key;
    imageInfos[slot] = info;
    SafeRelease(normalMaps[slot]);
    return slot;
  }
  textures[slot] = nullptr;
  --count;
  slotByName.erase(key);
  return FallbackOrZero(name, fallback);
}

int CTextureLibrary::Reload(const std::string& key, int slot, const std::string& fallback) {
  // Painted clones keep their pixels.
  if (!key.empty() && key[0] == '?') return slot;
  SafeRelease(normalMaps[slot]);
  SafeRelease(textures[slot]);
  D3DXIMAGE_INFO info{};
  if (SUCCEEDED(CreateTexture(key, 0, D3DFMT_UNKNOWN, &info, &textures[slot])) && textures[slot]) {
    names[slot] = key;
    imageInfos[slot] = info;
    return slot;
  }
  textures[slot] = nullptr;
  return FallbackOrZero(key, fallback);
}

int CTextureLibrary::CloneSlot(int source) {
  if (count >= kSlots || !Valid(source)) return 0;
  const int slot = count++;
  const int clone = m_cloneCounter++;
  const std::string name = "?" + std::to_string(clone) + ",Clone?" + names[source] + ".BMP";
  slotByName[name] = slot;
  SafeRelease(textures[slot]);
  ChangeToUserDataFolder();
  D3DXIMAGE_INFO info{};
  if (SUCCEEDED(CreateTexture(names[source], 1, D3DFMT_A8R8G8B8, &info, &textures[slot])) && textures[slot]) {
    names[slot] = name;
    return slot;
  }
  textures[slot] = nullptr;
  return 0;
}

int CTextureLibrary::Register(const std::string& name, IDirect3DTexture9* texture, const D3DXIMAGE_INFO& info) {
  const std::string key = KeyOf(name);
  const auto known = slotByName.find(key);
  if (known != slotByName.end()) {
    SafeRelease(textures[known->second]);
    textures[known->second] = texture;
    return known->second;
  }
  if (count >= kSlots) {
    SafeRelease(texture);
    return 0;
  }
  const int slot = count++;
  SafeRelease(textures[slot]);
  textures[slot] = texture;
  names[slot] = key;
  slotByName[key] = slot;
  imageInfos[slot] = info;
  SafeRelease(normalMaps[slot]);
  return slot;
}

void CTextureLibrary::ReleaseSlot(int slot) {
  if (Valid(slot)) SafeRelease(normalMaps[slot]);
}

IDirect3DTexture9* CTextureLibrary::GetNormalMap(int slot) {
  if (!Valid(slot)) return nullptr;
  if (!normalMaps[slot] && textures[slot]) {
    normalMaps[slot] = CreateNormalMapTexture(textures[slot]);
  }
  return normalMaps[slot];
}

IDirect3DTexture9* CTextureLibrary::Find(const std::string& key) const {
  const auto it = slotByName.find(key);
  return it == slotByName.end() ? nullptr : textures[it->second];
}
