// Scene-item base: MINIMAL declaration. Only what the selection, the undo
// manager and the object properties use is here; the full item base (chunks,
// drawing, conversions, its eighty operations) grows from this class.
#pragma once
#include <string>

#include "app/CEditGroup.h"
#include "app/CObjProperties.h"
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
    group.id = other.group.id;
    group.parentId = other.group.parentId;
    properties.name = other.properties.name;
    properties.materialName = other.properties.materialName;
    properties.CopyValuesFrom(other.properties);
  }

  // Selected in the scene (an entry, or an entry's current curve).
  bool IsSelected();
  // Lies below a selected item in the scene tree.
  bool IsInSelectedGroup();

  int32_t GetId() const { return group.GetId(); }

  DWORD flags = 0;
  CEditGroup group;
  CObjProperties properties;
  BYTE needsRebuild = 1;
};
