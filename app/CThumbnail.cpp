/*
 * Samples the back buffer down to a small fixed-size picture, writes it with its size in front,
 * and reads such a picture back. Save works straight from the device into a local buffer and
 * leaves the members alone; only Load fills pixels, width and height.
 */
#include "app/CThumbnail.h"

#include <algorithm>

#include "app/AppServices.h"
#include "platform/d3d9/d3d9.h"
#include "platform/mfc/CArchive.h"
#include "render/CD3DApplication.h"

UINT CThumbnail::SourceColumn(int i, UINT width) {
  // For a width of 1920, output column 0 reads source column 240 and column 48 reads 960: an
  // eighth is cut off on each side.
  const float f = ((static_cast<float>(i) / 96.0f - 0.5f) * 0.75f + 0.5f) * static_cast<float>(width);
  const UINT column = static_cast<UINT>(static_cast<int>(f));
  return width ? std::min(column, width - 1) : 0;
}

UINT CThumbnail::SourceRow(int j, UINT height) {
  // Integer division rounds down: for a height of 1080, row 95 reads source row 1068.
  const UINT row = (static_cast<UINT>(j) * height) / 96u;
  return height ? std::min(row, height - 1) : 0;
}

void CThumbnail::Sample(const BYTE* source, UINT width, UINT height, int pitch, BYTE* out) {
  if (!source || !width || !height) return;
  for (int j = 0; j < kSize; ++j) {
    const BYTE* row = source + static_cast<ptrdiff_t>(SourceRow(j, height)) * pitch;
    for (int i = 0; i < kSize; ++i) std::copy_n(row + SourceColumn(i, width) * 4, 4, out + (j * kSize + i) * 4);
  }
}

void CThumbnail::Save(CFile* file) {
  std::vector<BYTE> capture(kPixelBytes, 0);
  if (IDirect3DDevice9* device = g_pDevice) {
    IDirect3DSurface9* surface = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)) && surface) {
      D3DSURFACE_DESC desc{};
      D3DLOCKED_RECT locked{};
      if (SUCCEEDED(surface->GetDesc(&desc)) && SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        Sample(static_cast<const BYTE*>(locked.pBits), desc.Width, desc.Height, locked.Pitch, capture.data());
        surface->UnlockRect();
      }
      surface->Release();
    }
  }
  CArchive ar(file, CArchive::store);
  ar << static_cast<WORD>(kSize) << static_cast<WORD>(kSize);
  ar.Write(capture.data(), kPixelBytes);
  ar.Close();
}

void CThumbnail::Load(CFile* file) {
  CArchive ar(file, CArchive::load);
  WORD w = 0, h = 0;
  ar >> w >> h;
  // The members are emptied first and filled only after a complete read, so a load that throws
  // leaves an empty thumbnail.
  pixels.clear();
  width = height = 0;
  // Computed in 64 bits because 65535 x 65535 x 4 does not fit in 32.
  const ULONGLONG bytes = static_cast<ULONGLONG>(w) * h * 4;
  // Never trust the header for more than the file holds.
  if (bytes > file->GetLength()) AfxThrowArchiveException(CArchiveException::endOfFile);
  std::vector<BYTE> data(static_cast<size_t>(bytes));
  if (bytes && ar.Read(data.data(), static_cast<UINT>(bytes)) != bytes)
    AfxThrowArchiveException(CArchiveException::endOfFile);
  ar.Close();
  pixels.swap(data);
  width = w;
  height = h;
}
