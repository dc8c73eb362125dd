#include "gui/GuiTextureList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/Bmp24Image.h"
#include "foundation/PngFileReader.h"
#include "platform/d3d9/d3d9.h"
#include "gui/GuiDevTools.h"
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

// A PNG as 8-bit rows, top row first; false when it cannot be read.
bool ReadPngRows(const std::string& name, int* width, int* height, int* channels, std::vector<BYTE>* rows,
                 DWORD* rowBytes) {
  FILE* f = NativeFOpen(name, "rb");
  if (!f) return false;
  DWORD w = 0, h = 0;
  bool ok = PngFileReader::Init(f, &w, &h) == 0 && w > 0 && h > 0 && (long long)w * h <= kMaxPixels;
  BYTE* data = nullptr;
  if (ok) {
    data = PngFileReader::ReadImage(2.2, channels, rowBytes);
    ok = data && (*channels == 3 || *channels == 4) && *rowBytes >= w * (DWORD)*channels;
  }
  if (ok) rows->assign(data, data + static_cast<size_t>(*rowBytes) * h);
  PngFileReader::Cleanup(true);
  std::fclose(f);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return ok;
}

GuiImagePixels ReadPng(const std::string& name) {
  GuiImagePixels img;
  int w, h, ch;
  DWORD rowBytes;
  std::vector<BYTE> rows;
  if (!ReadPngRows(name, &w, &h, &ch, &rows, &rowBytes)) return img;
  img.width = w;
  img.height = h;
  img.bgra.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const BYTE* src = &rows[static_cast<size_t>(h - 1 - y) * rowBytes];
    BYTE* dst = &img.bgra[static_cast<size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x, src += ch, dst += 4) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      dst[3] = ch == 4 ? src[3] : 255;
    }
  }
  // The alpha companion "<name>_A.png" of the same size.
  if (name.size() > 4) {
    int aw, ah, ach;
    DWORD aRowBytes;
    std::vector<BYTE> arows;
    if (ReadPngRows(name.substr(0, name.size() - 4) + "_A.png", &aw, &ah, &ach, &arows, &aRowBytes) && aw == w &&
        ah == h)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          img.bgra[(static_cast<size_t>(y) * w + x) * 4 + 3] = arows[static_cast<size_t>(h - 1 - y) * aRowBytes + x * ach];
  }
  return img;
}

BYTE Clamp255(float v) { return static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f)); }
BYTE Store(float v) { return Clamp255((v + 1.0f) * 0.5f * 255.0f); }

void HalveBox(GuiImagePixels& img) {
  const int w = std::max(img.width / 2, 1), h = std::max(img.height / 2, 1);
  std::vector<BYTE> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int sx, int sy) {
          sx = std::min(sx, img.width - 1);
          sy = std::min(sy, img.height - 1);
          return (int)img.bgra[(static_cast<size_t>(sy) * img.width + sx) * 4 + c];
        };
        out[(static_cast<size_t>(y) * w + x) * 4 + c] =
            static_cast<BYTE>((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4);
      }
  img.bgra.swap(out);
  img.width = w;
  img.height = h;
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

bool CGuiTexture::Reload() {
  GuiImagePixels img = ReadImage(m_name);
  if (img.Empty()) {
    if (FileExists(m_name)) ReportUnreadable(m_name);
    return m_texture != nullptr;
  }
  return Upload(std::move(img));
}

bool CGuiTexture::Upload(GuiImagePixels image) {
  IDirect3DDevice9* device = RenderDevice();
  if (image.Empty() || !device) return false;
  while (image.width > kMaxUploadSide || image.height > kMaxUploadSide) HalveBox(image);
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(device->CreateTexture(image.width, image.height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr)))
    return false;
  const DWORD levels = texture->GetLevelCount();
  for (DWORD level = 0; level < levels; ++level) {
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(texture->LockRect(level, &lr, nullptr, 0))) {
      if (lr.Pitch == image.width * 4) std::memcpy(lr.pBits, image.bgra.data(), image.bgra.size());
      texture->UnlockRect(level);
    }
    if (level + 1 < levels) HalveBox(image);
  }
  Release();
  m_texture = texture;
  m_width = image.width;
  m_height = image.height;
  D3DSURFACE_DESC desc;
  if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
    m_width = static_cast<int>(desc.Width);
    m_height = static_cast<int>(desc.Height);
  }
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

int CGuiTextureList::Load(const std::string& name, bool reload) {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->Name() == name) {
      // The working texture stays until its replacement has been read.
      if (reload) m_entries[i]->Reload();
      return static_cast<int>(i);
    }
  auto* entry = new CGuiTexture(name);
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
