// Scene-item base: MINIMAL declaration. Only what the selection, the undo
// manager and the object properties use is here; the full item base (chunks,
// drawing, conversions, its eighty operations) grows from this class.
#pragma once
#include <string>

#include "app/CSMessageListener.h"
#include "platform/win32/win32.h"

// ItemFlags bits used so far.
constexpr DWORD kItemHidden = 0x40;
constexpr DWORD kItemLocked = 0x100;
constexpr DWORD kItemMarkedForDeletion = 0x4000000;

class CEditItem : public CSMessageListener {
 public:
  CEditItem() = default;
  ~CEditItem() override = default;

  std::string GetName() override { return "MiscEditItem"; }

  // A complete copy of the item (undo records and the scene keep clones).
  virtual CEditItem* Clone() = 0;
  // Rebuilds the item's derived data; `full` rebuilds everything.
  virtual void Rebuild(CEditItem* requester, bool full) = 0;
  // The bus handler of the item's current curve, none without one.
  virtual CSMessageListener* GetCurrentCurveListener() { return nullptr; }

  // Copies the values every item shares (flags, ids, name); the clones of
  // the item classes start from it.
  void CopyBaseFrom(const CEditItem& other) {
    flags = other.flags;
    needsRebuild = other.needsRebuild;
    m_id = other.m_id;
    m_parentId = other.m_parentId;
    m_itemName = other.m_itemName;
  }

  // Selected in the scene (an entry, or an entry's current curve).
  bool IsSelected();
  // Lies below a selected item in the scene tree.
  bool IsInSelectedGroup();

  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  int32_t GetParentId() const { return m_parentId; }
  void SetParentId(int32_t id) { m_parentId = id; }
  const std::string& GetItemName() const { return m_itemName; }
  void SetItemName(const std::string& name) { m_itemName = name; }

  DWORD flags = 0;
  BYTE needsRebuild = 1;

 private:
  int32_t m_id = -1;
  int32_t m_parentId = -1;
  std::string m_itemName = "NULL-NAME";
};
