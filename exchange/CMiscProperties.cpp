// Per-object property switches (sent to every selected item over the bus so
// that recordings see them), the search by name, the reload of an item's
// texture maps, the views' context menu and opening a file by its extension.
#include <cctype>
#include <regex>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CMaterial.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "platform/win32/MessageBox.h"

namespace {

enum class PropertySource { ItemFlag, PropertyFlag };

struct PropertyRow {
  UINT id;
  PropertySource source;
  DWORD bit;            // the bit number of a property flag, the mask of an item flag
  const char* message;  // before the value; property flags add "<bit>,"
};

constexpr PropertyRow kProperties[] = {
    {32911, PropertySource::ItemFlag, 0x40, "!?SelectedMulti:SetHide:"},
    {32956, PropertySource::PropertyFlag, 1, "!?SelectedMulti:SetTMF:"},
    {32957, PropertySource::PropertyFlag, 0, "!?SelectedMulti:SetTMF:"},
    {32958, PropertySource::PropertyFlag, 2, "!?SelectedMulti:SetTMF:"},
    {32959, PropertySource::PropertyFlag, 5, "!?SelectedMulti:SetTMF:"},
    {33013, PropertySource::PropertyFlag, 4, "!?SelectedMulti:SetTMF:"},
    {33014, PropertySource::ItemFlag, 0x2, "!?SelectedMulti:LocalMirror:"},
    {33015, PropertySource::ItemFlag, 0x1, "!?SelectedMulti:Symmetrical:"},
    {33016, PropertySource::PropertyFlag, 6, "!?SelectedMulti:SetTMF:"},
    {33017, PropertySource::PropertyFlag, 7, "!?SelectedMulti:SetTMF:"},
    {33018, PropertySource::PropertyFlag, 8, "!?SelectedMulti:SetTMF:"},
    {33019, PropertySource::PropertyFlag, 9, "!?SelectedMulti:SetTMF:"},
    {33020, PropertySource::PropertyFlag, 10, "!?SelectedMulti:SetTMF:"},
    {33021, PropertySource::PropertyFlag, 11, "!?SelectedMulti:SetTMF:"},
    {33022, PropertySource::PropertyFlag, 12, "!?SelectedMulti:SetTMF:"},
};

const PropertyRow* FindProperty(UINT id) {
  for (const PropertyRow& row : kProperties)
    if (row.id == id) return &row;
  return nullptr;
}

CEditItem* CurrentItem() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

bool RowState(const PropertyRow& row, const CEditItem& item) {
  if (row.source == PropertySource::ItemFlag) return item.TestFlag(row.bit);
  return (item.properties.flags >> row.bit) & 1u;
}

}  // namespace

bool CMisc::IsPropertyEnabled(UINT) { return CurrentItem() != nullptr; }

bool CMisc::GetPropertyState(UINT id) {
  CEditItem* item = CurrentItem();
  const PropertyRow* row = FindProperty(id);
  return item && row && RowState(*row, *item);
}

void CMisc::ApplyProperty(UINT id) {
  CEditItem* item = CurrentItem();
  const PropertyRow* row = FindProperty(id);
  CSMessageRouter* router = GetMessageRouter();
  if (!item || !row || !router) return;
  const std::string value = RowState(*row, *item) ? "0" : "1";
  std::string line = row->message;
  if (row->source == PropertySource::PropertyFlag) line += std::to_string(row->bit) + ",";
  router->Execute(line + value);
}

bool CMisc::SearchObjects(const std::string& pattern) {
  m_searchPattern = pattern;
  CScene* scene = GetScene();
  if (!scene) return false;
  scene->SelectOnly(nullptr);
  if (pattern.empty()) {
    AfxMessageBox("Type a name to search for.", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  // "Name." finds every name that begins with "Name"; a bare name finds
  // only itself; the rest of the pattern is a regular expression.
  const std::string expression = "^" + pattern + (pattern.back() == '.' ? "*" : "$");
  std::regex compiled;
  try {
    compiled.assign(expression, std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    AfxMessageBox(("\"" + pattern + "\" is not a valid search pattern.").c_str(), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  scene->BeginIteration();
  std::vector<CEditItem*> found;
  while (CEditItem* item = scene->NextVisibleItem()) {
    try {
      if (std::regex_search(item->properties.name, compiled)) found.push_back(item);
    } catch (const std::regex_error&) {
      // A pattern too complex for one name skips that name.
    }
  }
  for (CEditItem* item : found) scene->AddToSelection(item);
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Search");
  return !found.empty();
}

void CMisc::ReloadMaps() {
  if (CEditItem* item = CurrentItem()) {
    if (CMaterial* material = item->GetEffectiveMaterial()) material->ReloadTextures();
    item->needsRebuild = 1;
    item->Rebuild(item, true);
  }
  AppService::RequestRedraw(7);
  AppService::RequestFrame("ReloadMaps");
}

void CMisc::ShowContextMenu(POINT) {
  if (CEditItem* item = CurrentItem()) item->ShowContextMenu(0);
  else CurveService::ShowContextMenu(1);
}

bool CMisc::OpenFileByExtension(const std::string& path) {
  std::string ext = path.size() <= 4 ? path : path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Nothing is discarded for a file that cannot be opened.
  if (ext != ".vrl" && ext != ".txt") return false;
  CScene* scene = GetScene();
  if (scene && !scene->AskToSaveChanges()) return false;
  if (scene) scene->RemoveAllItems(false);
  if (ext == ".vrl") {
    const bool ok = scene && scene->ReadModelFile(path);
    RebuildSceneTree();
    return ok;
  }
  CSMessageRouter* router = GetMessageRouter();
  return router && router->StartPlayback(path);
}
