#include "gui/GuiTextureList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/Bmp24Image.h"
#include "foundation/HalvePixels.h"
#include "foundation/PngFileReader.h"
#include "platform/d3d9/d3d9.h"
#include "gui/GuiDevTools.h"
#include "gui/GuiImagePrefetch.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "render/RenderDevice.h"

namespace {

CGuiTextureList* g_list = nullptr;

// Nothing larger is read: its pixels alone would pass a gigabyte.
constexpr long long kMaxPixels = 1LL << 28;
constexpr int kMaxUploadSide = 8192;

bool FileExists(const std::string& name) {
  FILE* f = NativeFOpen(name, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

void ReportUnreadable(const std::string& name) {
  const std::string text = "The image \"" + name + "\" is damaged or of an unknown kind and was not loaded.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The arrow pointer of "GUI/Cursor.BMP": per picture row (from the top), the
// black and the white column runs as {first, last} pairs.
struct CursorRow {
  int row;
  std::initializer_list<std::pair<int, int>> black, white;
};
const CursorRow kCursorRows[] = {
    {1, {{1, 2}}, {}},
    {2, {{1, 1}, {3, 3}}, {{2, 2}}},
    {3, {{1, 1}, {4, 4}}, {{2, 3}}},
    {4, {{1, 1}, {5, 5}}, {{2, 4}}},
    {5, {{1, 1}, {6, 6}}, {{2, 5}}},
    {6, {{1, 1}, {7, 7}}, {{2, 6}}},
    {7, {{1, 1}, {8, 8}}, {{2, 7}}},
    {8, {{1, 1}, {9, 9}}, {{2, 8}}},
    {9, {{1, 1}, {10, 10}}, {{2, 9}}},
    {10, {{1, 1}, {7, 11}}, {{2, 6}}},
    {11, {{1, 1}, {4, 4}, {7, 7}}, {{2, 3}, {5, 6}}},
    {12, {{1, 1}, {3, 3}, {5, 5}, {8, 8}}, {{2, 2}, {6, 7}}},
    {13, {{1, 2}, {5, 5}, {8, 8}}, {{6, 7}}},
    {14, {{1, 1}, {6, 6}, {9, 9}}, {{7, 8}}},
    {15, {{6, 6}, {9, 9}}, {{7, 8}}},
    {16, {{7, 7}, {10, 10}}, {{8, 9}}},
    {17, {{7, 7}, {10, 10}}, {{8, 9}}},
    {18, {{8, 9}}, {}},
};

GuiImagePixels BuiltInCursor() {
  GuiImagePixels img;
  img.width = img.height = 32;
  img.bgra.assign(32 * 32 * 4, 0);
  for (const CursorRow& r : kCursorRows) {
    BYTE* row = &img.bgra[static_cast<size_t>(31 - r.row) * 32 * 4];
    auto fill = [&](const std::pair<int, int>& run, BYTE v) {
      for (int x = run.first; x <= run.second; ++x) {
        row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = v;
        row[4 * x + 3] = 255;
      }
    };
    for (const auto& run : r.black) fill(run, 0);
    for (const auto& run : r.white) fill(run, 255);
  }
  return img;
}

// Opens a PNG and, when its size is acceptable, hands the size to `read`,
// which decodes it; the reader is cleaned up after. False when the file
// cannot be opened or read.
template <typename Read>
bool WithPng(const std::string& name, Read read) {
  FILE* f = NativeFOpen(name, "rb");
  if (!f) return false;
  DWORD w = 0, h = 0;
  const bool ok = PngFileReader::Init(f, &w, &h) == 0 && w > 0 && h > 0 && (long long)w * h <= kMaxPixels && read(w, h);
  PngFileReader::Cleanup(true);
  std::fclose(f);
  return ok;
}

// Reads a PNG and hands its 8-bit rows (top row first) to `use`, which
// returns whether it took them; false when the file cannot be read.
template <typename Use>
bool ReadPngRows(const std::string& name, Use use) {
  return WithPng(name, [&](DWORD w, DWORD h) {
    DWORD rowBytes = 0;
    int channels = 0;
    const BYTE* data = PngFileReader::ReadImage(2.2, &channels, &rowBytes);
    // The decoder's own block is read in place: an atlas is too large to copy.
    return data && (channels == 3 || channels == 4) && rowBytes >= w * (DWORD)channels &&
           use(static_cast<int>(w), static_cast<int>(h), channels, data, static_cast<size_t>(rowBytes));
  });
}

// Reads a PNG as blue, green, red, alpha, bottom row first, straight into
// the block that `destination` gives for its size (null gives up).
template <typename Destination>
bool ReadPngBgra(const std::string& name, Destination destination) {
  return WithPng(name, [&](DWORD w, DWORD h) {
    BYTE* bits = destination(static_cast<int>(w), static_cast<int>(h));
    if (!bits) return false;
    std::vector<BYTE*> rows(h);
    for (DWORD y = 0; y < h; ++y) rows[y] = bits + static_cast<size_t>(h - 1 - y) * w * 4;
    return PngFileReader::ReadImageBgra(2.2, rows.data());
  });
}

// The alpha companion "<name>_A.png" of the same size gives the alpha.
void ApplyPngAlphaCompanion(const std::string& name, BYTE* bgra, int width, int height) {
  if (name.size() <= 4) return;
  ReadPngRows(name.substr(0, name.size() - 4) + "_A.png", [&](int w, int h, int ch, const BYTE* rows, size_t rowBytes) {
    if (w != width || h != height) return false;
    for (int y = 0; y < h; ++y) {
      const BYTE* src = rows + static_cast<size_t>(h - 1 - y) * rowBytes;
      BYTE* dst = bgra + static_cast<size_t>(y) * w * 4 + 3;
      for (int x = 0; x < w; ++x, src += ch, dst += 4) *dst = *src;
    }
    return true;
  });
}

GuiImagePixels ReadPng(const std::string& name) {
  GuiImagePixels img;
  const bool ok = ReadPngBgra(name, [&](int w, int h) {
    img.width = w;
    img.height = h;
    img.bgra.resize(static_cast<size_t>(w) * h * 4);
    return img.bgra.data();
  });
  if (!ok) return GuiImagePixels();
  ApplyPngAlphaCompanion(name, img.bgra.data(), img.width, img.height);
  return img;
}

BYTE Clamp255(float v) { return static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f)); }
BYTE Store(float v) { return Clamp255((v + 1.0f) * 0.5f * 255.0f); }

void HalveBox(GuiImagePixels& img) {
  std::vector<BYTE> out(static_cast<size_t>(std::max(img.width / 2, 1)) * std::max(img.height / 2, 1) * 4);
  HalvePixels4(img.bgra.data(), img.width, img.height, out.data());
  img.bgra.swap(out);
  img.width = std::max(img.width / 2, 1);
  img.height = std::max(img.height / 2, 1);
}

// A picture read at half its size comes from its half-size copy
// "<name>_Half.PNG" when there is one not older than the picture (the build
// writes one beside the icon atlas); a picture replaced since is halved as
// it is read. The file to read and the halvings still to make.
std::pair<std::string, int> HalvingSource(const std::string& name, int halvings) {
  if (halvings < 1 || name.size() <= 4 || Extension(name) != "PNG") return {name, halvings};
  const std::string copy = name.substr(0, name.size() - 4) + "_Half.PNG";
  std::error_code copyError, nameError;
  const auto copyTime = std::filesystem::last_write_time(NativePath(copy), copyError);
  const auto nameTime = std::filesystem::last_write_time(NativePath(name), nameError);
  if (copyError || nameError || copyTime < nameTime) return {name, halvings};
  return {copy, halvings - 1};
}

// A managed texture of that size with its full mip chain.
IDirect3DTexture9* CreateLevels(IDirect3DDevice9* device, int width, int height) {
  IDirect3DTexture9* texture = nullptr;
  if (!device || FAILED(device->CreateTexture(width, height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                              nullptr)))
    return nullptr;
  return texture;
}

// Every level below the top one, each halved from the one above it; the top
// level's pixels are `top` (the caller's, or the locked level itself).
void FillLowerLevels(IDirect3DTexture9* texture, const BYTE* top, int width, int height) {
  const BYTE* above = top;
  int w = width, h = height;
  const DWORD levels = texture->GetLevelCount();
  for (DWORD level = 1; level < levels; ++level) {
    D3DLOCKED_RECT lr;
    const int lw = std::max(w / 2, 1), lh = std::max(h / 2, 1);
    const bool locked = SUCCEEDED(texture->LockRect(level, &lr, nullptr, 0));
    if (locked && lr.Pitch == lw * 4) HalvePixels4(above, w, h, static_cast<BYTE*>(lr.pBits));
    if (level > 1) texture->UnlockRect(level - 1);
    if (!locked) return;
    if (lr.Pitch != lw * 4) {
      texture->UnlockRect(level);
      return;
    }
    above = static_cast<const BYTE*>(lr.pBits);
    w = lw;
    h = lh;
  }
  if (levels > 1) texture->UnlockRect(levels - 1);
}

GuiImagePixels ReadBmp(const std::string& name) {
  GuiImagePixels img;
  Bmp24Image base;
  if (!base.Read(name.c_str())) return img;
  const int w = base.width, h = base.height;
  if ((long long)w * h > kMaxPixels) return img;
  Bmp24Image comp[4];  // R, G, B, A
  bool has[4] = {};
  const char letters[4] = {'R', 'G', 'B', 'A'};
  if (name.size() > 4)
    for (int i = 0; i < 4; ++i) {
      const std::string cname = name.substr(0, name.size() - 4) + "_" + letters[i] + ".BMP";
      has[i] = comp[i].Read(cname.c_str()) && comp[i].width == w && comp[i].height == h;
    }
  auto basePx = [&](int x, int y) { return base.pixels + static_cast<size_t>(y) * base.stride + 3 * x; };
  img.width = w;
  img.height = h;
  img.bgra.resize(static_cast<size_t>(w) * h * 4);
  const char mode = name.size() >= 6 && name[name.size() - 6] == '_' ? name[name.size() - 5] : 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* out = &img.bgra[(static_cast<size_t>(y) * w + x) * 4];
      const BYTE* p = basePx(x, y);
      if (mode == 'C') {
        const int m = h, t = m * (x / m), xl = x % m;
        int sum[3] = {};
        for (int j = 0; j < 4; ++j)
          for (int k = 0; k < 4; ++k) {
            const double u = (xl + 0.125 + 0.125 * k) / m - 0.5;
            const double v = (y + 0.125 + 0.125 * j) / m - 0.5 + 0.38671875;
            int c = (int)((std::atan2(u, 0.5) + M_PI / 4) / (M_PI / 2) * m);
            int r = (int)((std::sin(std::atan2(v, std::sqrt(u * u + 0.25))) / std::sin(M_PI / 4) + 1) * 0.5 * m -
                          0.19140625 * m);
            c = std::clamp(c, 0, m - 1);
            r = std::clamp(r, 0, m - 1);
            const BYTE* s = basePx(std::min(t + c, w - 1), r);
            for (int q = 0; q < 3; ++q) sum[q] += s[q];
          }
        for (int q = 0; q < 3; ++q) out[q] = static_cast<BYTE>(sum[q] / 16);
        out[3] = 255;
      } else if (mode == 'H') {
        auto hAt = [&](int sx, int sy) { return (float)basePx((sx + w) % w, (sy + h) % h)[0]; };
        float a = -(hAt(x, y + 1) - hAt(x, y - 1)) * 7.96875f;
        float b = -(hAt(x + 1, y) - hAt(x - 1, y)) * 7.96875f;
        float c = 63.500977f;
        const float len = std::sqrt(a * a + b * b + c * c);
        a /= len;
        b /= len;
        c /= len;
        out[0] = Store(c);
        out[1] = Store(a);
        out[2] = Store(b);
        out[3] = p[0];
      } else if (mode == 'N') {
        float nx = 2.0f * p[0] / 255 - 1, ny = 2.0f * p[1] / 255 - 1, nz;
        const float mx = std::max(std::fabs(nx), std::fabs(ny)), mn = std::min(std::fabs(nx), std::fabs(ny));
        if (mx >= 1e-9f) {
          const float s = 1.0f / std::sqrt(1.0f + (mn / mx) * (mn / mx));
          nx *= s;
          ny *= s;
          nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
        } else {
          nx = ny = 0;
          nz = 1;
        }
        out[0] = Store(nz);
        out[1] = Store(ny);
        out[2] = Store(nx);
        out[3] = p[2];
      } else {
        out[0] = has[0] ? comp[0].pixels[static_cast<size_t>(y) * comp[0].stride + 3 * x] : p[0];
        out[1] = has[1] ? comp[1].pixels[static_cast<size_t>(y) * comp[1].stride + 3 * x] : p[1];
        out[2] = has[2] ? comp[2].pixels[static_cast<size_t>(y) * comp[2].stride + 3 * x] : p[2];
        out[3] = 255;
        if (!has[3] && out[0] == 255 && out[1] == 0 && out[2] == 255) out[0] = out[1] = out[2] = out[3] = 0;
      }
      if (has[3]) out[3] = comp[3].pixels[static_cast<size_t>(y) * comp[3].stride + 3 * x];
    }
  if (mode == 'H')
    while (img.width > 256) HalveBox(img);
  return img;
}

}  // namespace

GuiImagePixels CGuiTexture::ReadImage(const std::string& name) {
  if (name == "GUI/Cursor.BMP") return BuiltInCursor();
  const std::string ext = Extension(name);
  if (ext == "PNG") return ReadPng(name);
  if (ext == "BMP") return ReadBmp(name);
  return GuiImagePixels();
}

CGuiTexture::~CGuiTexture() { Release(); }

void CGuiTexture::Release() {
  if (m_texture) m_texture->Release();
  m_texture = nullptr;
}

namespace {

// A new texture whose top level is filled in place: made and locked by
// Make, its lower levels halved from the top and unlocked by Finish.
struct TextureInTheMaking {
  IDirect3DTexture9* texture = nullptr;
  BYTE* top = nullptr;
  int width = 0, height = 0;

  // The locked top level (width x 4 bytes a row); null when it cannot be
  // made (larger pictures are halved first, on the general path).
  BYTE* Make(IDirect3DDevice9* device, int w, int h) {
    if (w > kMaxUploadSide || h > kMaxUploadSide || !(texture = CreateLevels(device, w, h))) return nullptr;
    D3DLOCKED_RECT lr;
    if (FAILED(texture->LockRect(0, &lr, nullptr, 0))) return nullptr;
    top = static_cast<BYTE*>(lr.pBits);
    width = w;
    height = h;
    return lr.Pitch == w * 4 ? top : nullptr;
  }
  // The texture once the top level was filled (`filled`); null otherwise.
  IDirect3DTexture9* Finish(bool filled) {
    if (filled) FillLowerLevels(texture, top, width, height);
    if (top) texture->UnlockRect(0);
    if (filled) return texture;
    if (texture) texture->Release();
    return nullptr;
  }
};

}  // namespace

bool CGuiTexture::ReadPngIntoTexture(const std::string& file) {
  IDirect3DDevice9* device = RenderDevice();
  if (!device || Extension(file) != "PNG") return false;
  TextureInTheMaking made;
  const bool read = ReadPngBgra(file, [&](int w, int h) { return made.Make(device, w, h); });
  if (read) ApplyPngAlphaCompanion(file, made.top, made.width, made.height);
  IDirect3DTexture9* texture = made.Finish(read);
  if (!texture) return false;
  Adopt(texture);
  return true;
}

bool CGuiTexture::ReadPngHalvedIntoTexture(const std::string& file) {
  IDirect3DDevice9* device = RenderDevice();
  if (!device || Extension(file) != "PNG" || FileExists(file.substr(0, file.size() - 4) + "_A.png")) return false;
  TextureInTheMaking made;
  const bool read = WithPng(file, [&](DWORD w, DWORD h) {
    if (w % 2 != 0 || h % 2 != 0 || !made.Make(device, static_cast<int>(w / 2), static_cast<int>(h / 2))) return false;
    // Two rows of the file at a time become one row of the texture, whose
    // bottom row is the file's last pair.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    std::vector<BYTE> pair(2 * rowBytes), row(rowBytes);
    auto onRow = [&](DWORD y) {
      std::memcpy(&pair[(y % 2) * rowBytes], row.data(), rowBytes);
      if (y % 2 == 1)
        HalvePixels4(pair.data(), static_cast<int>(w), 2, made.top + static_cast<size_t>(h / 2 - 1 - y / 2) * rowBytes / 2);
    };
    return PngFileReader::ReadRowsBgra(
        2.2, row.data(), [](void* context, DWORD y) { (*static_cast<decltype(onRow)*>(context))(y); }, &onRow);
  });
  IDirect3DTexture9* texture = made.Finish(read);
  if (!texture) return false;
  Adopt(texture);
  return true;
}

void CGuiTexture::Adopt(IDirect3DTexture9* texture) {
  Release();
  m_texture = texture;
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
    m_width = static_cast<int>(desc.Width);
    m_height = static_cast<int>(desc.Height);
  }
}

bool CGuiTexture::Reload() {
  // Read ahead on a worker while the window and the device were made.
  GuiImagePixels img = TakePrefetchedGuiImage(m_name, m_halvings);
  if (!img.Empty()) return Upload(std::move(img));
  // A PNG (the icon atlas above all) is decoded where the texture keeps its
  // pixels: a copy of an atlas costs more than its decoding.
  const auto [file, halvings] = HalvingSource(m_name, m_halvings);
  if (halvings == 0 && ReadPngIntoTexture(file)) return true;
  if (halvings == 1 && ReadPngHalvedIntoTexture(file)) return true;
  img = ReadImageAtSize(m_name, m_halvings);
  if (img.Empty()) {
    if (FileExists(m_name)) ReportUnreadable(m_name);
    return m_texture != nullptr;
  }
  return Upload(std::move(img));
}

GuiImagePixels CGuiTexture::ReadImageAtSize(const std::string& name, int halvings) {
  const auto [file, left] = HalvingSource(name, halvings);
  GuiImagePixels img = ReadImage(file);
  for (int i = 0; i < left && !img.Empty(); ++i) HalveBox(img);
  return img;
}

bool CGuiTexture::Upload(GuiImagePixels image) {
  IDirect3DDevice9* device = RenderDevice();
  if (image.Empty() || !device) return false;
  while (image.width > kMaxUploadSide || image.height > kMaxUploadSide) HalveBox(image);
  IDirect3DTexture9* texture = CreateLevels(device, image.width, image.height);
  if (!texture) return false;
  D3DLOCKED_RECT lr;
  if (SUCCEEDED(texture->LockRect(0, &lr, nullptr, 0))) {
    if (lr.Pitch == image.width * 4) std::memcpy(lr.pBits, image.bgra.data(), image.bgra.size());
    texture->UnlockRect(0);
  }
  FillLowerLevels(texture, image.bgra.data(), image.width, image.height);
  m_width = image.width;
  m_height = image.height;
  Adopt(texture);
  return true;
}

bool CGuiTexture::UpdateFromPixels(const BYTE* bgra) {
  if (!m_texture || !bgra) return false;
  GuiImagePixels img;
  img.width = m_width;
  img.height = m_height;
  img.bgra.assign(bgra, bgra + static_cast<size_t>(m_width) * m_height * 4);
  return Upload(std::move(img));
}

CGuiTextureList::CGuiTextureList() { g_list = this; }

CGuiTextureList::~CGuiTextureList() {
  for (CGuiTexture* t : m_entries) delete t;
  if (g_list == this) g_list = nullptr;
}

int CGuiTextureList::Load(const std::string& name, bool reload, int halvings) {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->Name() == name && m_entries[i]->Halvings() == halvings) {
      // The working texture stays until its replacement has been read.
      if (reload) m_entries[i]->Reload();
      return static_cast<int>(i);
    }
  auto* entry = new CGuiTexture(name, halvings);
  m_entries.push_back(entry);
  entry->Reload();
  return static_cast<int>(m_entries.size() - 1);
}

void CGuiTextureList::Bind(int index, DWORD stage) const {
  IDirect3DDevice9* device = RenderDevice();
  if (device) device->SetTexture(stage, GetTexture(index));
}

IDirect3DTexture9* CGuiTextureList::GetTexture(int index) const {
  return index >= 0 && index < Count() ? m_entries[index]->Texture() : nullptr;
}

const char* CGuiTextureList::GetName(int index) const {
  return index >= 0 && index < Count() ? m_entries[index]->Name().c_str() : nullptr;
}

bool CGuiTextureList::GetSize(int index, int* width, int* height) const {
  if (index < 0 || index >= Count()) return false;
  *width = m_entries[index]->Width();
  *height = m_entries[index]->Height();
  return true;
}

void CGuiTextureList::ReleaseAll() {
  for (CGuiTexture* t : m_entries) t->Release();
}

void CGuiTextureList::ReloadAll() {
  for (CGuiTexture* t : m_entries) {
    t->Release();
    t->Reload();
  }
}

CGuiTextureList* GetGuiTextureList() { return g_list; }

int LoadGuiTexture(const std::string& name) { return g_list ? g_list->Load(name, false) : -1; }

void SetSceneTexture(int index) {
  if (ID3DXEffect* effect = GetEffect()) effect->SetTexture("g_txScene", g_list ? g_list->GetTexture(index) : nullptr);
}

bool DumpAtlasBmp(const BYTE* bgra, int width, int height) {
  const std::string folder = DeveloperFolder() + "Out/";
  MakeDirectories(folder);
  return WriteBmpFile((folder + "Atlas.BMP").c_str(), bgra, static_cast<ptrdiff_t>(width) * 4, width, height, 4, false);
}
