/*
 * Keeps a material's texture layers as slots of the shared texture library, with three colours
 * beside them. The constructor fills the slots from a table of default files, and the same table
 * supplies the fallback when a layer is loaded from a chunk, reloaded from disk or picked in the
 * file dialog. Saving turns slots into names and loading turns names back into slots, so slot
 * numbers never reach the file.
 */
#include "app/CMaterial.h"

#include "app/AppServices.h"
#include "app/CObjProperties.h"
#include "app/CTextureLibrary.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CRecentPaths.h"

namespace {

struct LayerDefault {
  int pathEntry;
  const char* file;
};

// Indexed by layer, so the order of the rows matters. Layers may share a remembered path: 3, 6, 8,
// 9 and 10 all use entry 4, so browsing for one changes where the others start.
const LayerDefault kLayerDefaults[CMaterial::kLayerCount] = {
    {5, "./maps/default.jpg"},       {2, "./baselights/default.jpg"}, {3, "./highlights/default.jpg"},
    {4, "./maps/white.jpg"},         {6, "./maps/defaultvorla.jpg"},  {6, "./maps/defaultvorla.jpg"},
    {4, "./maps/white.jpg"},         {1, "./lights/ambient.jpg"},     {4, "./maps/white.jpg"},
    {4, "./maps/white.jpg"},         {4, "./maps/white.jpg"},
};

// One level per colour, used for red, green and blue alike: colour 0 starts at 198/255, about
// 0.776, with alpha 1.
const float kDefaultGrey[CMaterial::kColourCount] = {198.0f / 255.0f, 121.0f / 255.0f, 84.0f / 255.0f};

const char kTextureFilter[] =
    "All Files (*.*) |*.*|JPEG (*.jpg) |*.jpg|BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|DDS (*.dds) |*.dds||";

bool IsPaintedLayer(int layer) { return layer == 3 || layer == 4 || layer == 6; }

}  // namespace

const char* CMaterial::DefaultFile(int layer) {
  return (layer >= 0 && layer < kLayerCount) ? kLayerDefaults[layer].file : "";
}

int CMaterial::PathEntry(int layer) { return (layer >= 0 && layer < kLayerCount) ? kLayerDefaults[layer].pathEntry : 0; }

CMaterial::CMaterial() {
  CTextureLibrary& library = GetTextureLibrary();
  for (int layer = 0; layer < kLayerCount; ++layer)
    textureSlots[layer] = library.GetOrLoad(DefaultFile(layer), DefaultFile(layer));
  for (int i = 0; i < kColourCount; ++i) {
    colours[i].r = colours[i].g = colours[i].b = kDefaultGrey[i];
    colours[i].a = 1.0f;
  }
}

void CMaterial::Save(CFile* file) {
  const CTextureLibrary& library = GetTextureLibrary();
  CArchive ar(file, CArchive::store);
  ar << static_cast<WORD>(kLayerCount);
  for (int layer = 0; layer < kLayerCount; ++layer) {
    ar << static_cast<int>(layer);
    WriteArchiveString(ar, library.GetName(textureSlots[layer]));
  }
  ar << static_cast<WORD>(kColourCount);
  for (int i = 0; i < kColourCount; ++i) {
    ar << static_cast<int>(i);
    ar << colours[i].r << colours[i].g << colours[i].b << colours[i].a;
  }
  ar.Close();
}

// Layers go by their position in the file and colours by their stored index. Missing entries leave
// the current slot or colour as it was.
void CMaterial::Load(CFile* file) {
  CTextureLibrary& library = GetTextureLibrary();
  CArchive ar(file, CArchive::load);
  WORD layerCount = 0;
  ar >> layerCount;
  for (int entry = 0; entry < layerCount; ++entry) {
    int index = 0;
    std::string name;
    ar >> index;
    ReadArchiveString(ar, name);
    // Surplus layers are still read in full before being dropped; otherwise the colour count would
    // be read from the middle of a layer.
    if (entry < kLayerCount) textureSlots[entry] = library.Load(name, DefaultFile(entry));
  }
  WORD colourCount = 0;
  ar >> colourCount;
  for (int entry = 0; entry < colourCount; ++entry) {
    int index = 0;
    float c[4];
    ar >> index >> c[0] >> c[1] >> c[2] >> c[3];
    if (index >= 0 && index < kColourCount) colours[index] = D3DXCOLOR(c);
  }
  ar.Close();
}

const D3DXCOLOR& CMaterial::GetColour(int index) const {
  return colours[(index >= 0 && index < kColourCount) ? index : 0];
}

void CMaterial::SetColour(int index, float red, float green, float blue, float alpha) {
  if (index < 0 || index >= kColourCount) return;
  colours[index].r = red;
  colours[index].g = green;
  colours[index].b = blue;
  colours[index].a = alpha;
}

void CMaterial::CopyFrom(const CMaterial& other, bool withPaintedLayers) {
  for (int layer = 0; layer < kLayerCount; ++layer)
    if (withPaintedLayers || !IsPaintedLayer(layer)) textureSlots[layer] = other.textureSlots[layer];
  for (int i = 0; i < kColourCount; ++i) colours[i] = other.colours[i];
}

void CMaterial::CopyAll(const CMaterial& other) { CopyFrom(other, true); }

void CMaterial::ReloadTextures() {
  CTextureLibrary& library = GetTextureLibrary();
  for (int layer = 0; layer < kLayerCount; ++layer) {
    IDirect3DTexture9* texture = library.GetTexture(textureSlots[layer]);
    // The name is looked up from the old slot before the result of Load replaces it.
    if (texture && texture->GetLevelCount() > 1)
      textureSlots[layer] = library.Load(library.GetName(textureSlots[layer]), DefaultFile(layer));
  }
}

bool CMaterial::BrowseTexture(int layer) {
  if (layer < 0 || layer >= kLayerCount) return false;
  const int entry = PathEntry(layer);
  CFileDialog dialog(TRUE, nullptr, CRecentPaths::GetPath(entry).c_str(),
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kTextureFilter);
  if (dialog.DoModal() != IDOK) return false;
  const std::string path = dialog.GetPathName().str();
  // Remembered before the texture is loaded, so the path is kept even when the layer ends up with
  // its fallback.
  CRecentPaths::SetPath(entry, path);
  textureSlots[layer] = GetTextureLibrary().Load(path, DefaultFile(layer));
  return true;
}
