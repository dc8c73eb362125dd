// Item type ids and the factory that turns a chunk id back into an empty
// object of its class while a model file is read.
#pragma once
#include <functional>

#include "platform/win32/win32.h"

class CEditBase;
class CEditItem;

enum ItemTypeId : DWORD {
  kItemLathe = 0xED170001,
  kItemLine = 0xED170002,
  kItemLoft = 0xED170003,
  kItemCurve = 0xED170004,
  kItemQuadOld = 0xED170008,
  kItemSolid = 0xED170009,
  kItemBone = 0xED17000B,
  kItemSketch = 0xED17000C,
  kItemDyna = 0xED17000D,
  kItemQuad = 0xED17000E,
  kItemBlob = 0xED17000F,
  kItemSlab = 0xED170010,
  kItemPrimitive = 0xED170011,
  kItemProxy = 0xED170012,
  kItemAction = 0xED170013,
  kItemNode = 0xED170014,
  kItemBezier = 0xED170015,
};

// A new object of the class of the id, or none (unknown ids, solids, and
// kinds whose subsystem has not registered its constructor).
CEditBase* CreateEditItem(DWORD id);
// The same for scene items only: none for the curve children.
CEditItem* CreateSceneItem(DWORD id);

// The classes of the other subsystems register their constructors here at
// start-up (the older quad layout and the primitive without kind are their
// constructors' business). Registering none removes the class.
using ItemConstructor = std::function<CEditBase*()>;
void RegisterItemClass(DWORD id, ItemConstructor constructor);
