// The scene document: owns every scene item, holds the selection, hands out
// item ids, answers the dynamic bus targets, deletes and purges items, and is
// the root chunk of the model file. Bus listener "Scene".
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "app/CSelection.h"
#include "foundation/CChunker.h"
#include "foundation/Geometry.h"
#include "platform/d3dx9/d3dx9math.h"

class CEditBase;
class CEditItem;
class CEditQuad;

// The router's dynamic targets.
enum class SelectionKind { Object = 0, Curve = 1, Item = 2, ScratchCurve = 3, Texture = 4, Multi = 5 };

class CScene : public CChunker, public CSMessageListener {
 public:
  using MessageHook = std::function<bool(CScene*, const std::string&, const std::string&)>;
  static constexpr DWORD kChunkId = 0x6C726F56;  // "Vorl"
  static constexpr const char* kDefaultPath = "./objects/default.vrl";
  static constexpr uint64_t kAutosaveIntervalMs = 300000;
  static constexpr const char* kSaveQuestion = "Do you wish to save changes?";

  // The first scene made is the one published through GetScene.
  CScene();
  ~CScene() override;

  // Chunk operations (the model file's root).
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "Scene"; }
  static std::vector<MessageHook>& GetMessageHooks();

  // Queries.
  CEditItem* GetSelectedItem() const { return selection.Back(); }
  int GetSelectionCount() const { return selection.GetCount(); }
  bool HasSelection() const { return !selection.IsEmpty(); }
  CEditBase* GetSelectedCurve() const;
  bool HasSelectedCurve() const;
  bool SelectedItemIsMesh() const;
  bool SelectedItemIsDyna() const;
  bool SelectedItemIsQuad() const;
  // The active item as a quad mesh item, or none.
  CEditQuad* GetSelectedQuad() const;
  bool IsSelected(const CEditItem* item) const;
  bool IsInSelection(const CEditItem* item) const { return selection.Contains(item); }
  CEditItem* FindItemById(int32_t id) const;
  CEditItem* FindItemByName(const std::string& name) const;
  int32_t NextItemId() const;
  CSMessageListener* ResolveSelectionListener(SelectionKind kind);
  void GetSelectedGroupBounds(float box[6]);

  // One more than the largest number that shown items named `base` + digits
  // carry (the default name of a new item).
  int32_t NextNameNumber(const std::string& base);

  // One cursor for the whole process; iterations do not nest.
  void BeginIteration() { m_cursor = 0; }
  CEditItem* NextSelectedItem();
  CEditItem* NextVisibleItem();

  // Changing the items.
  // Stores a clone of the item and selects the clone alone; the caller keeps
  // the item it passed.
  CEditItem* AddItem(CEditItem* item);
  // Appends the item itself; the scene owns it from now on.
  void AppendItem(CEditItem* item) { items.push_back(item); }
  void DeleteMarkedItems();
  void DeleteItemById(int32_t id);
  // With undo, one record brings the items back; when `replacedById` names
  // the item that took their place, the same record takes that item away.
  void DeleteSelection(bool withUndo, int32_t replacedById = -1);
  void OnDeleteObject();
  void DeleteFlaggedAndRefresh();
  void RemoveAllItems(bool quiet);
  // Clears the selection and deletes every item without touching anything else.
  void DeleteAllItems();
  void PurgeDeadItems();
  void UngroupSelected();
  void UpdateHierarchyTransforms();

  // Selection.
  void SelectOnly(CEditItem* item);
  void AddToSelection(CEditItem* item) { selection.Add(item); }
  void SelectAll();
  void SelectItemsOfParent(int32_t id);
  void PickItem(const SRay& ray);
  void SelectInRegion(const std::function<bool(const CVec3&)>& contains);
  // +1 selects the item after the active one in scene-tree order, -1 the
  // one before it ("Cycle:Next" sends -1).
  void Cycle(int direction);
  void Swap();
  void CloseObject();

  // Files.
  bool ReadModelFile(const std::string& path);
  // Reads a model file from the stream's position; false (and nothing
  // added) when the root is not "Vorl" or the file is damaged.
  bool ReadModel(CFile* file);
  bool WriteModelFile(const std::string& path);
  void OpenWithDialog(bool open);
  // True when the file was written.
  bool SaveWithDialog();
  void SaveIncrement();
  // Writes the whole scene to its autosave file now, whatever the interval;
  // the path written, empty when nothing could be written. Also the rescue
  // when the program is about to lose its window or device. The file lies
  // beside the model, or in the user data folder while the scene has no
  // name; it is "_AutoSave.vrl" unless that file is there and was not
  // written by this run, then the next free "_AutoSave<n>.vrl".
  std::string WriteAutosaveNow();
  // The autosave file this run writes for the scene now, relative to the
  // user data folder (see WriteAutosaveNow).
  std::string AutosaveTarget() const;
  // The model the scene is, empty while it has no name: never opened or
  // saved, or emptied since.
  std::string ModelPath() const;
  // The scene now is the model file at `path` (opened or saved whole): the
  // current path, and a recent model for the next start.
  void SetModelPath(const std::string& path);
  void Autosave() { Autosave(ClockMs()); }
  void AutosaveTick() { AutosaveTick(ClockMs()); }
  // The same at a given time of the steady clock.
  void Autosave(uint64_t nowMs);
  void AutosaveTick(uint64_t nowMs);
  // The steady clock in milliseconds, which the autosave times by.
  static uint64_t ClockMs();
  // Milliseconds between autosaves: kAutosaveIntervalMs, or less where
  // VORLA_AUTOSAVE_MS asks for less (for tests).
  uint64_t autosaveIntervalMs = kAutosaveIntervalMs;
  void ClearWithConfirm();
  void MarkItemsBeforeMerge();
  void RenumberMergedItems();
  void ClearMergeMarks();
  // Opens (replacing the scene) or merges the file without a dialog; on
  // failure the scene is kept and the user told.
  bool OpenFile(const std::string& path, bool open);

  // Whether the scene was edited since it was last opened, saved whole or
  // emptied. Every edit that can be undone marks it.
  bool HasUnsavedChanges() const { return m_changed; }
  void MarkChanged();
  // Before the scene is emptied or replaced: a changed scene (any scene
  // with `always`) asks whether to save it first, Yes / No / Cancel; Yes
  // shows the save dialog. True when the caller may go on (saved, or No);
  // false when the scene must stay as it is (Cancel, or nothing was saved,
  // which `notSaved` then tells).
  bool AskToSaveChanges(const char* question = kSaveQuestion, bool always = false, bool* notSaved = nullptr);

  CSelection selection;
  std::vector<CEditItem*> items;
  uint64_t lastAutosave = 0;
  int32_t mergeBaseId = 0;
  BYTE selectedOnly = 0;

 private:
  std::string CurrentPath() const;
  bool ShouldSave(CEditItem* item);
  // The scene is as it was opened or saved: nothing for the autosave.
  void MarkUnchanged();
  // WriteModelFile; an autosave (`autosaveOf` set, the model it rescues,
  // empty for work without a name) names that model in the file and writes
  // copies of the painted textures beside itself, which leave the names the
  // next real save gives them alone.
  bool WriteModelFile(const std::string& path, const std::string* autosaveOf);

  size_t m_cursor = 0;
  bool m_changed = false;
  // Emptied since it was last opened or saved under a name.
  bool m_unnamed = false;
  // While an autosave is written: the model it rescues.
  const std::string* m_autosaveOf = nullptr;
  // The autosave file this run writes in each folder (absolute folder, file name).
  std::map<std::string, std::string> m_autosaveFiles;
  // While a model file is read, the largest number of each asked name base,
  // kept up to date as items arrive, so that new items do not scan every name.
  friend class NameNumberScope;
  bool m_nameNumbersKept = false;
  size_t m_nameNumbersSeen = 0;
  std::map<std::string, int64_t> m_nameNumbers;
};

CScene* GetScene();

// The ray in the item's space while posing (see CScene::PickItem).
SRay TransformRayToLocal(const SRay& ray, const D3DXMATRIX& matrix);
// Calls the function for the item of every scene-tree node, depth first,
// parents before children, children in list order.
void VisitSceneTree(const std::function<void(CEditItem*)>& visit);
// The scene-tree order of the items, built from their parent ids; `descend`
// says whether the children of an item are visited.
void WalkSceneTree(const std::function<bool(CEditItem*, int depth)>& visit);
// The item of the scene-tree row that strictly contains height y (rows of
// rowHeight from top; folded groups hide their members), or none.
CEditItem* FindSceneTreeRowAt(float y, float top, float rowHeight);
// What the scene-tree panel supplies when it asks for the item under a point.
struct SSceneTreePanel {
  std::function<bool(const POINT&)> contains;  // the panel's own hit test
  float originY = 0;                           // top of the first row
  float scrollOffset = 0;
  float rowHeight = 0;
};
// First remembers the active item for the panel's drawing (see
// SceneTreeActiveItem); then the item of the row under the point, or none
// when the point lies outside the panel.
CEditItem* FindSceneTreeItemAt(const POINT& point, const SSceneTreePanel& panel);
CEditItem* SceneTreeActiveItem();
// Alpha (bits 24 to 31) of a row at height y between the fade limits.
DWORD EdgeFadeAlpha(float y, float limit1, float limit2);

// The path SaveIncrement writes for the current path (no existence check).
std::string NextIncrementPath(const std::string& path);
// The autosave file that belongs to the current path.
std::string AutosavePathFor(const std::string& path);
// Where the first autosave of the current path goes, relative to the user
// data folder: beside a named model, and "_AutoSave.vrl" in the user data
// folder itself while the model has no name yet.
std::string AutosaveFileOf(const std::string& currentPath);
