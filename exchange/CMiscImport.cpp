// OBJ import: one quad mesh item per file, or one per group and material of
// a file that names several.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <new>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "exchange/ObjReader.h"
#include "meshitems/CEditQuad.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"
#include "render/CViewRedrawMask.h"

// Lets the user pick an OBJ file and turns it into scene items. ImportObj and ImportObjFile both
// end in LoadObjFile, which reads the file into one quad item outside the scene, with records of
// where each group and material begins. With at most one record that item is added as it is; with
// more, SplitObjGroups copies its faces into new items and it serves only as their source.
// Failures show a message box and make LoadObjFile return false.
void CMisc::ImportObj() {
  ChangeToUserDataFolder();
  const std::string initial = CRecentPaths::GetPath(9);
  CFileDialog dialog(TRUE, "obj", initial.c_str(), 2, "OBJ (*.obj) |*.OBJ|All Files (*.*) |*.*||");
  if (dialog.DoModal() == IDOK) {
    const std::string path(dialog.GetPathName());
    CRecentPaths::SetPath(9, path);
    LoadObjFile(path);
  }
  GetViewRedrawMask().MarkAllViews();
}

bool CMisc::LoadObjFile(const std::string& path) {
  CScene* scene = GetScene();
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    AfxMessageBox(("The OBJ file \"" + path + "\" could not be opened.").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const auto refuse = [&](const std::string& why) {
    AfxMessageBox(("The OBJ file \"" + path + "\" was not imported. " + why).c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  };
  std::unique_ptr<CEditQuad> item;
  std::vector<ObjGroupRecord> groups;
  std::string error;
  // Running out of memory becomes an ordinary error text, so both outcomes reach the fclose before
  // anything returns.
  try {
    item = std::make_unique<CEditQuad>();
    error = item->ImportObj(file, groups);
  } catch (const std::bad_alloc&) {
    error = "There was not enough memory to read it; the scene is unchanged.";
  }
  std::fclose(file);
  // A refused file adds nothing to the scene.
  if (!error.empty()) return refuse(error);
  if (item->GetQuadMesh()->m_Faces.GetSize() == 0) return refuse("No faces were found in it.");
  // The whole import is one undo step, which takes every item and node it
  // added away again.
  const std::vector<CEditItem*> before = scene ? scene->items : std::vector<CEditItem*>();
  CUndoManager::Step step;
  PushSceneUndo("Import");
  try {
    if (groups.size() > 1) {
      QuadMesh* mesh = item->GetQuadMesh();
      SplitObjGroups(mesh->m_Points, mesh->m_UVPoints, mesh->m_Faces, groups);
    } else {
      // The item is given up to the scene here; in the split case it stays owned by this function
      // and is freed on return.
      AddItemToScene(item.release());
    }
  } catch (const std::bad_alloc&) {
    if (scene) {
      // Items missing from the list taken before the import are the ones added here, so a split
      // that fails halfway also loses its finished items.
      for (CEditItem* added : scene->items)
        if (std::find(before.begin(), before.end(), added) == before.end())
          added->SetFlag(kItemMarkedForDeletion, true);
      scene->DeleteMarkedItems();
      RebuildSceneTree();
    }
    return refuse("There was not enough memory to read it; the scene is unchanged.");
  }
  return true;
}

void ImportObjFile(const std::string& path) {
  if (CMisc* misc = GetMisc()) misc->LoadObjFile(path);
}

void CMisc::SplitObjGroups(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces,
                           std::vector<ObjGroupRecord>& groups) {
  CScene* scene = GetScene();
  if (!scene) return;
  // Faces before the first group or material line form an item of their own.
  if (!groups.empty() && groups.front().firstFace > 0) groups.insert(groups.begin(), ObjGroupRecord{"", "", 0, 0});
  std::map<std::string, std::vector<CEditItem*>> byGroup;
  std::vector<int32_t> vertexMap, uvMap;
  // Each pass takes the first unused record and gathers the faces of all records with the same
  // group and material, since a file may come back to a pair. A record's faces run up to the next
  // record's firstFace, or to the end. With A/red at 0, B/red at 10, A/red at 25 and 40 faces, the
  // first pass collects 0-9 and 25-39, the second 10-24.
  for (size_t r = 0; r < groups.size(); ++r) {
    if (groups[r].used) continue;
    const ObjGroupRecord& record = groups[r];
    std::vector<int32_t> collected;
    int32_t runStart = -1;
    for (size_t i = 0; i < groups.size(); ++i) {
      ObjGroupRecord& other = groups[i];
      const bool match = !other.used && other.group == record.group && other.material == record.material;
      if (match) {
        other.used = 1;
        if (runStart < 0) runStart = other.firstFace;
      } else if (runStart >= 0) {
        for (int32_t f = runStart; f < other.firstFace; ++f) collected.push_back(f);
        runStart = -1;
      }
    }
    if (runStart >= 0)
      for (int32_t f = runStart; f < faces.GetSize(); ++f) collected.push_back(f);
    if (collected.empty()) continue;

    auto* item = new CEditQuad();
    item->properties.name = record.material;
    QuadMesh& out = *item->GetQuadMesh();
    // Both maps lead from a source index to the index in this item, -1 meaning not copied yet.
    // Corners that share a point keep sharing it, and a point used by several items is copied into
    // each.
    vertexMap.assign(static_cast<size_t>(points.GetSize()), -1);
    uvMap.assign(static_cast<size_t>(uvs.count), -1);
    out.m_Faces.SetSize(static_cast<int32_t>(collected.size()));
    for (size_t k = 0; k < collected.size(); ++k) {
      const QFace& source = faces[collected[k]];
      QFace q = source;
      for (int s = 0; s < 4; ++s) {
        int32_t& mapped = vertexMap[static_cast<size_t>(source.v[s])];
        if (mapped < 0) mapped = out.m_Points.Add(points[source.v[s]]);
        q.v[s] = mapped;
      }
      // A triangle is a quad whose last two vertices are equal; its fourth UV index is copied from
      // the third, not looked up. Vertices are mapped first because a new UV point stores its
      // vertex's new index.
      const int corners = q.v[2] == q.v[3] ? 3 : 4;
      for (int s = 0; s < corners; ++s) {
        int32_t& mapped = uvMap[static_cast<size_t>(source.uv[s])];
        if (mapped < 0) mapped = out.m_UVPoints.Append(QUVPoint{uvs[source.uv[s]].u, uvs[source.uv[s]].v, q.v[s], 0});
        q.uv[s] = mapped;
      }
      if (corners == 3) q.uv[3] = q.uv[2];
      out.m_Faces[static_cast<int32_t>(k)] = q;
    }
    item->Rebuild(item, true);
    AddItemToScene(item);
    byGroup[record.group].push_back(item);
  }
  std::vector<CEditItem*> final;
  for (auto& [name, items] : byGroup) {
    // Emptied for each group so that GroupSelection takes in only this group's items.
    scene->SelectOnly(nullptr);
    if (!name.empty()) {
      for (CEditItem* item : items) scene->AddToSelection(item);
      GroupSelection();
      CEditItem* node = scene->GetSelectedItem();
      // Only a new group node takes the group's name; a member still selected here keeps its
      // material name.
      if (node && node != items.front()) {
        node->properties.name = name;
        final.push_back(node);
      }
    } else {
      final.insert(final.end(), items.begin(), items.end());
    }
  }
  scene->SelectOnly(nullptr);
  for (CEditItem* item : final) scene->AddToSelection(item);
}
