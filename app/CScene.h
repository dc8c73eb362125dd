// Scene document: MINIMAL declaration. Holds the items and the selection and
// answers the queries that the command bus, the undo manager and the object
// properties need; the full document (bus commands, files, picking, purge,
// autosave) grows from this class.
#pragma once
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "app/CSelection.h"

class CEditItem;

// The router's dynamic targets.
enum class SelectionKind { Object = 0, Curve = 1, Item = 2, ScratchCurve = 3, Texture = 4, Multi = 5 };

class CScene : public CSMessageListener {
 public:
  // The first scene made is the one published through GetScene.
  CScene();
  ~CScene() override;

  int OnMessage(const std::string& command, const std::string& argument) override { return 0; }
  std::string GetName() override { return "Scene"; }

  // The active item: the last entry of the selection.
  CEditItem* GetSelectedItem() const { return selection.Back(); }
  int GetSelectionCount() const { return selection.GetCount(); }
  bool IsSelected(const CEditItem* item) const;
  CEditItem* FindItemById(int32_t id) const;
  int32_t NextItemId() const;
  CSMessageListener* ResolveSelectionListener(SelectionKind kind);

  void SelectOnly(CEditItem* item);
  // Stores a clone of the item and selects the clone alone; the caller keeps
  // the item it passed.
  CEditItem* AddItem(CEditItem* item);
  // Appends the item itself; the scene owns it from now on.
  void AppendItem(CEditItem* item) { items.push_back(item); }
  void DeleteItemById(int32_t id);
  void DeleteMarkedItems();
  // Clears the selection and deletes every item without touching anything else.
  void DeleteAllItems();

  // One cursor for the whole process; iterations do not nest.
  void BeginIteration() { m_cursor = 0; }
  CEditItem* NextSelectedItem();
  CEditItem* NextVisibleItem();

  CSelection selection;
  std::vector<CEditItem*> items;

 private:
  size_t m_cursor = 0;
};

CScene* GetScene();
