/*
 * Loads textures into a fixed table of slots and finds them again by a normalised key. A request
 * is turned into a key, looked up in slotByName and, if needed, read from disk by CreateTexture;
 * when that fails the fallback name is tried the same way, and then slot 0 is the answer. While a
 * read scope is open, two memo tables answer repeated requests without another read. Around a
 * device change, ReleaseDeviceTextures has to run before the old device goes and
 * RestoreDeviceTextures once g_pDevice is the new one.
 */
#include "app/CTextureLibrary.h"

#include <cstring>

#include "app/AppServices.h"
#include "platform/win32/FilePath.h"
#include "render/CD3DApplication.h"
#include "render/BumpStage.h"
#include "render/CRecentPaths.h"

namespace {

template <typename T>
void SafeRelease(T*& p) {
  // Clearing the pointer after the release makes a second call on the same slot harmless, which
  // the reload and reset paths rely on.
  if (p) p->Release();
  p = nullptr;
}

// Keys are compared in ASCII lower case, whatever the locale.
void LowerInPlace(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string KeyOf(const std::string& name) {
  std::string key = name;
  MakePathRelativeToBase(key);
  return key;
}

}  // namespace

// With the base folder "c:/data", "C:/Data/Tex/A.bmp" becomes "tex/a.bmp". "c:/database/a.bmp"
// shares the same first seven characters but stays whole, because the character after them is no
// separator.
void MakePathRelativeToBase(std::string& path) {
  LowerInPlace(path);
  // The folder rarely changes: its lower-case form is made again only then.
  static std::string lastFolder, base;
  const std::string folder = UserDataFolder();
  if (folder != lastFolder) {
    lastFolder = folder;
    base = folder;
    LowerInPlace(base);
    while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  }
  // The length test comes before the comparison so that path[base.size()] below is always a real
  // character of the path.
  if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return;
  const char separator = path[base.size()];
  if (separator == '/' || separator == '\\') path.erase(0, base.size() + 1);
}

CTextureLibrary& GetTextureLibrary() {
  static CTextureLibrary library;
  return library;
}

CTextureLibrary::~CTextureLibrary() { Reset(); }

// The number of open read scopes is left alone: scopes still alive will count it down themselves.
void CTextureLibrary::Reset() {
  for (int i = 0; i < kSlots; ++i) {
    SafeRelease(textures[i]);
    SafeRelease(normalMaps[i]);
    names[i].clear();
    imageInfos[i] = D3DXIMAGE_INFO{};
  }
  count = 0;
  slotByName.clear();
  m_readAnswers.clear();
  m_readResults.clear();
  m_cloneCounter = 0;
  m_kept.clear();
}

// Copies only the two uncompressed 32-bit formats, since the copy assumes 4 bytes a texel. False
// means the pixels were not kept, and the caller then falls back on the file.
bool CTextureLibrary::KeepPixels(IDirect3DTexture9* texture, SKeptTexture& kept) {
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) return false;
  kept.format = desc.Format;
  const DWORD levelCount = texture->GetLevelCount();
  for (DWORD level = 0; level < levelCount; ++level) {
    if (FAILED(texture->GetLevelDesc(level, &desc))) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY)) || !locked.pBits) return false;
    std::vector<DWORD> texels(static_cast<size_t>(desc.Width) * desc.Height);
    // Rows are copied one by one because the locked pitch may be wider than width * 4. The kept
    // copy has no padding, so it fits whatever pitch the new texture has.
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&texels[static_cast<size_t>(y) * desc.Width], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                  desc.Width * 4);
    texture->UnlockRect(level);
    kept.widths.push_back(desc.Width);
    kept.heights.push_back(desc.Height);
    kept.levels.push_back(std::move(texels));
  }
  return !kept.levels.empty();
}

// Needs at least one kept level, as the size of level 0 is read without a check;
// RestoreDeviceTextures tests for that first. The caller receives the reference.
IDirect3DTexture9* CTextureLibrary::MakeFromPixels(const SKeptTexture& kept) {
  IDirect3DTexture9* texture = nullptr;
  if (!g_pDevice || FAILED(g_pDevice->CreateTexture(kept.widths[0], kept.heights[0], static_cast<UINT>(kept.levels.size()),
                                                    0, kept.format, D3DPOOL_MANAGED, &texture, nullptr)) ||
      !texture)
    return nullptr;
  for (size_t level = 0; level < kept.levels.size(); ++level) {
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(static_cast<UINT>(level), &locked, nullptr, 0)) || !locked.pBits) continue;
    for (UINT y = 0; y < kept.heights[level]; ++y)
      std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                  &kept.levels[level][static_cast<size_t>(y) * kept.widths[level]], kept.widths[level] * 4);
    texture->UnlockRect(static_cast<UINT>(level));
  }
  return texture;
}

void CTextureLibrary::ReleaseDeviceTextures() {
  for (int slot = 0; slot < kSlots; ++slot) {
    // Normal maps are made again from their texture when next asked for.
    SafeRelease(normalMaps[slot]);
    if (!textures[slot]) continue;
    SKeptTexture kept;
    // When the pixels cannot be kept, an empty entry is still stored: it tells
    // RestoreDeviceTextures that this slot held a texture and needs its file read.
    if (KeepPixels(textures[slot], kept)) m_kept[slot] = std::move(kept);
    else m_kept[slot] = SKeptTexture();
    SafeRelease(textures[slot]);
  }
}

void CTextureLibrary::RestoreDeviceTextures() {
  for (auto& [slot, kept] : m_kept) {
    if (textures[slot]) continue;
    // Kept pixels come before the file, so painted changes survive. Without pixels only a real
    // file name helps; names starting with '?' belong to clones and stand for no file.
    if (!kept.levels.empty()) {
      textures[slot] = MakeFromPixels(kept);
    } else if (!names[slot].empty() && names[slot][0] != '?') {
      D3DXIMAGE_INFO info{};
      if (SUCCEEDED(CreateTexture(names[slot], 0, D3DFMT_UNKNOWN, &info, &textures[slot])) && textures[slot])
        imageInfos[slot] = info;
    }
  }
  m_kept.clear();
}

const std::string& CTextureLibrary::GetName(int slot) const {
  static const std::string empty;
  return Valid(slot) ? names[slot] : empty;
}

HRESULT CTextureLibrary::CreateTexture(const std::string& key, UINT mipLevels, D3DFORMAT format,
                                       D3DXIMAGE_INFO* info, IDirect3DTexture9** texture) {
  *texture = nullptr;
  // A loader that was set replaces the whole disk path, so no device is needed then.
  if (m_loader) return m_loader(key, mipLevels, format, info, texture);
  IDirect3DDevice9* device = g_pDevice;
  if (!device) return E_FAIL;
  return D3DXCreateTextureFromFileEx(device, NativePath(key).c_str(), 0, 0, mipLevels, 0, format, D3DPOOL_MANAGED,
                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, texture);
}

int CTextureLibrary::FallbackOrZero(const std::string& name, const std::string& fallback) {
  // When the name that failed is the fallback itself there is nothing else to try, so the answer
  // is 0.
  if (name == fallback) return 0;
  return Load(fallback, fallback);
}

int CTextureLibrary::GetOrLoad(const std::string& name, const std::string& fallback) {
  // Within a read scope every answer is fixed once given (see ReadScope).
  std::string asked;
  if (m_readScopes > 0) {
    asked.reserve(name.size() + fallback.size() + 2);
    // The leading letter keeps answers of GetOrLoad apart from those of Load, which treat a known
    // key differently. The NUL between the names keeps pairs distinct: "ab" with "c" and "a" with
    // "bc" would otherwise make the same text.
    asked.append("G").append(name).append(1, '\0').append(fallback);
    const auto given = m_readResults.find(asked);
    if (given != m_readResults.end()) return given->second;
  }
  const int slot = GetOrLoadUncached(name, fallback);
  if (m_readScopes > 0) m_readResults.emplace(std::move(asked), slot);
  return slot;
}

int CTextureLibrary::Load(const std::string& name, const std::string& fallback) {
  std::string asked;
  if (m_readScopes > 0) {
    asked.reserve(name.size() + fallback.size() + 2);
    asked.append("L").append(name).append(1, '\0').append(fallback);
    const auto given = m_readResults.find(asked);
    if (given != m_readResults.end()) return given->second;
  }
  // The fallback has to stay in the memo key as well, because it decides the slot when the file
  // cannot be read.
  const int slot = LoadKey(name, KeyOf(name), fallback);
  if (m_readScopes > 0) m_readResults.emplace(std::move(asked), slot);
  return slot;
}

int CTextureLibrary::GetOrLoadUncached(const std::string& name, const std::string& fallback) {
  const std::string key = KeyOf(name);
  const auto known = slotByName.find(key);
  if (known != slotByName.end()) return known->second;
  if (count >= kSlots) return FallbackOrZero(name, fallback);
  ChangeToUserDataFolder();
  return LoadKey(name, key, fallback);
}

int CTextureLibrary::ReadAnswer(const std::string& key) const {
  // Outside a read scope the answer is -1, which makes LoadKey go to the disk each time.
  if (m_readScopes == 0) return -1;
  const auto found = m_readAnswers.find(key);
  return found == m_readAnswers.end() ? -1 : (found->second ? 1 : 0);
}

void CTextureLibrary::KeepReadAnswer(const std::string& key, bool found) {
  if (m_readScopes > 0) m_readAnswers[key] = found;
}

int CTextureLibrary::LoadKey(const std::string& name, const std::string& key, const std::string& fallback) {
  // Keys inside the user data folder are relative to it, so the working folder is set before a
  // file is opened by its key.
  ChangeToUserDataFolder();
  const int answer = ReadAnswer(key);
  // A known key keeps its own slot, also once the table is full.
  const auto known = slotByName.find(key);
  if (known != slotByName.end()) {
    // The file was already read within this scope, so the slot is current and a second read is
    // skipped.
    if (answer == 1) return known->second;
    if (answer == 0) return FallbackOrZero(key, fallback);
    return Reload(key, known->second, fallback);
  }
  if (count >= kSlots) return FallbackOrZero(name, fallback);
  // A new key starting with '!' gets 0 at once, with neither a disk read nor a try of the
  // fallback.
  if (!key.empty() && key[0] == '!') return 0;
  if (answer == 0) return FallbackOrZero(name, fallback);

  // The slot is taken before the read and given back on failure. With count at 7 the texture goes
  // to slot 7 and count becomes 8; if the read fails, count returns to 7 and the key is erased
  // before the fallback is tried, so the fallback can use slot 7 itself.
  const int slot = count++;
  slotByName[key] = slot;
  SafeRelease(textures[slot]);
  D3DXIMAGE_INFO info{};
  // Zero mip levels asks for the full chain, and the fixed 32-bit format is one that KeepPixels
  // can copy.
  if (SUCCEEDED(CreateTexture(key, 0, D3DFMT_A8R8G8B8, &info, &textures[slot])) && textures[slot]) {
    names[slot] = key;
    imageInfos[slot] = info;
    SafeRelease(normalMaps[slot]);
    KeepReadAnswer(key, true);
    return slot;
  }
  textures[slot] = nullptr;
  --count;
  slotByName.erase(key);
  KeepReadAnswer(key, false);
  return FallbackOrZero(name, fallback);
}

int CTextureLibrary::Reload(const std::string& key, int slot, const std::string& fallback) {
  // Painted clones keep their pixels.
  if (!key.empty() && key[0] == '?') return slot;
  // The normal map was made from the old pixels, so it goes together with the texture and
  // GetNormalMap builds it again on request.
  SafeRelease(normalMaps[slot]);
  SafeRelease(textures[slot]);
  D3DXIMAGE_INFO info{};
  // D3DFMT_UNKNOWN takes the format from the file, so a reloaded texture can have one that
  // KeepPixels refuses; after a device change such a slot is read from its file again.
  if (SUCCEEDED(CreateTexture(key, 0, D3DFMT_UNKNOWN, &info, &textures[slot])) && textures[slot]) {
    names[slot] = key;
    imageInfos[slot] = info;
    KeepReadAnswer(key, true);
    return slot;
  }
  textures[slot] = nullptr;
  KeepReadAnswer(key, false);
  return FallbackOrZero(key, fallback);
}

int CTextureLibrary::CloneSlot(int source) {
  if (count >= kSlots || !Valid(source)) return 0;
  const int slot = count++;
  const int clone = m_cloneCounter++;
  // The counter makes names unique even for clones of one source. The first clone of "tex/a.bmp"
  // is called "?0,Clone?tex/a.bmp.BMP", and the leading '?' is what Reload and
  // RestoreDeviceTextures recognise a clone by.
  const std::string name = "?" + std::to_string(clone) + ",Clone?" + names[source] + ".BMP";
  slotByName[name] = slot;
  SafeRelease(textures[slot]);
  ChangeToUserDataFolder();
  D3DXIMAGE_INFO info{};
  // The pixels come from the source's file, not from its texture in memory.
  if (SUCCEEDED(CreateTexture(names[source], 1, D3DFMT_A8R8G8B8, &info, &textures[slot])) && textures[slot]) {
    names[slot] = name;
    return slot;
  }
  textures[slot] = nullptr;
  return 0;
}

// The caller's reference is used up on every path: stored in the known slot, stored in a new one,
// or released when the table is full.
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
  // Built on first request and kept until the texture is reloaded or the map is released. If
  // building gives null, the next call tries again. The returned pointer stays the library's own;
  // no reference is added.
  if (!normalMaps[slot] && textures[slot]) {
    normalMaps[slot] = CreateNormalMapTexture(textures[slot]);
  }
  return normalMaps[slot];
}

IDirect3DTexture9* CTextureLibrary::Find(const std::string& key) const {
  // The key is looked up as given, without lower-casing or shortening, so a path has to go through
  // MakePathRelativeToBase first.
  const auto it = slotByName.find(key);
  return it == slotByName.end() ? nullptr : textures[it->second];
}
