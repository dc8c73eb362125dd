// Searching a panel tree for a widget of a kind.
#pragma once
#include "gui/CSPanel.h"

// The first panel of kind T in the tree below `panel` (itself included),
// depth first; null when there is none or `panel` is null.
template <class T>
T* FindKind(CSPanel* panel) {
  if (!panel) return nullptr;
  if (auto* t = dynamic_cast<T*>(panel)) return t;
  for (CSPanel* c : panel->children)
    if (T* found = FindKind<T>(c)) return found;
  return nullptr;
}
