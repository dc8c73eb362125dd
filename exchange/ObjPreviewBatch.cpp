/*
 * Loads OBJ files into the scene, centres and scales each one, and can render it to a picture.
 * ImportAndFitObj does the fitting both for PreviewObjFile, which saves a picture and then clears
 * the scene, and for CMisc::IsoObjPreview, which lets the clipboard's files gather in the scene.
 * The directory walkers pass folder and name separately, the form PreviewObjFile takes.
 */
#include "exchange/ObjPreviewBatch.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fnmatch.h>
#include <vector>

#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "platform/win32/Clipboard.h"
#include "render/Capture.h"

namespace {

void RemoveAll(std::string& text, const std::string& what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

}  // namespace

bool EndsWithNoCase(const std::string& name, const std::string& ending) {
  // A shorter name must leave here, or the iterator below would point before its start.
  if (name.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), name.end() - long(ending.size()), [](char a, char b) {
    return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
  });
}

void ImportAndFitObj(const std::string& path, const std::string& name) {
  CScene* scene = GetScene();
  CMisc* misc = GetMisc();
  if (!scene || !misc) return;
  const size_t before = scene->items.size();
  if (!misc->LoadObjFile(path)) return;
  // Only an item this import added is touched.
  if (scene->items.size() <= before) return;
  CEditItem* item = scene->items.back();
  item->properties.name = name;
  CEditQuad* quad = item->AsQuad();
  if (!quad) return;
  MeshArray<QPoint>& points = quad->GetQuadMesh()->m_Points;
  float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  for (int32_t i = 0; i < points.GetSize(); ++i) {
    const CVec3& p = points[i].pos;
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  const CVec3 centre((lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f);
  // The farthest point from the box centre sets the scale: a distance of 0.9 gives a factor of 2
  // and ends at 1.8. The floor of 0.01 prevents a division by 0 for a single point and limits the
  // factor to 180.
  float m = 0.01f;
  for (int32_t i = 0; i < points.GetSize(); ++i) {
    CVec3& p = points[i].pos;
    p = CVec3(p.x - centre.x, p.y - centre.y, p.z - centre.z);
    m = std::max(m, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
  }
  const float scale = 1.8f / m;
  for (int32_t i = 0; i < points.GetSize(); ++i) {
    CVec3& p = points[i].pos;
    p = CVec3(p.x * scale, p.y * scale, p.z * scale);
  }
  quad->Rebuild(quad, true);
  quad->DrawOverlay(quad);
}

void PreviewObjFile(const std::string& folder, const std::string& name) {
  ImportAndFitObj(folder + name, name);
  RenderFixedCameraPreview(folder + name + ".BMP");
  if (CScene* scene = GetScene()) scene->RemoveAllItems(true);
}

void ForEachMatchingFile(const std::string& folder, const std::string& pattern,
                         const std::function<void(const std::string&, const std::string&)>& function) {
  std::error_code error;
  // Names are collected and sorted before the first call, so the order does not depend on the file
  // system and files the callback writes into the folder are not picked up.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory(error) && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) function(folder, name);
}

void ForEachFileWithExtension(const std::function<void(const std::string&, const std::string&)>& function,
                              const std::string& extension, std::string folder, bool recurse) {
  // Callbacks join folder and name directly, so the slash must be there. The recursive call below
  // passes its folder without one and relies on this line.
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::error_code error;
  std::vector<std::filesystem::directory_entry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) entries.push_back(entry);
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(error)) {
      if (recurse) ForEachFileWithExtension(function, extension, folder + name, true);
    } else if (EndsWithNoCase(name, extension)) {
      function(folder, name);
    }
  }
}

void CMisc::IsoObjPreview() {
  std::vector<std::string> files;
  ReadClipboardFileList(files);
  for (std::string path : files) {
    // PreviewObjFile names its picture "chair.OBJ.BMP", so removing ".BMP" turns the path of a
    // preview back into that of its model. Only capitals match.
    RemoveAll(path, ".BMP");
    std::string name = path;
    RemoveAll(name, ".OBJ");
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    ImportAndFitObj(path, name);
  }
}
