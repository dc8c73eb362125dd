/*
 * Turns a type id into a new empty object: nodes and proxies are built directly, other kinds
 * through the constructors that RegisterItemClass keeps in a map.
 */
#include "app/ItemFactory.h"

#include <map>
#include <new>

#include "app/CEditItem.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"

namespace {

std::map<DWORD, ItemConstructor>& Registry() {
  static std::map<DWORD, ItemConstructor> registry;
  return registry;
}

bool IsFactoryId(DWORD id) {
  // The gaps leave out 0xED170009, the solid, even when a constructor is registered for it.
  return (id >= kItemLathe && id <= kItemCurve) || id == kItemQuadOld || (id >= kItemBone && id <= kItemBezier);
}

}  // namespace

void RegisterItemClass(DWORD id, ItemConstructor constructor) {
  if (constructor) Registry()[id] = std::move(constructor);
  else Registry().erase(id);
}

CEditBase* CreateEditItem(DWORD id) {
  if (!IsFactoryId(id)) return nullptr;  // solids and unused ids included
  try {
    switch (id) {
      case kItemNode: return new CEditNode();
      case kItemProxy: return new CEditProxy();
      default: break;
    }
    auto it = Registry().find(id);
    return it != Registry().end() ? it->second() : nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CEditItem* CreateSceneItem(DWORD id) {
  CEditBase* object = CreateEditItem(id);
  if (auto* item = dynamic_cast<CEditItem*>(object)) return item;
  // An object that is not a CEditItem has already been created by now, so it is freed here.
  delete object;
  return nullptr;
}
