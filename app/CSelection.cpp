/*
 * Keeps the selected items in a list in the order they were picked, newest last and without
 * duplicates, and passes bus lines on to a copy of that list. The list does not own the items, so
 * an item has to be removed here before it is destroyed.
 */
#include "app/CSelection.h"

#include <algorithm>

#include "app/CEditItem.h"

int CSelection::OnMessage(const std::string& command, const std::string& argument) {
  // A handler may change the selection; the line goes to the items selected now.
  const std::vector<CEditItem*> targets(m_items.begin(), m_items.end());
  for (CEditItem* item : targets) item->OnMessage(command, argument);
  return 0;
}

int CSelection::Add(CEditItem* item) {
  if (!item) return 0;
  // Taking out an earlier entry first keeps entries unique and moves a repeated pick to the back.
  m_items.remove(item);
  m_items.push_back(item);
  return GetCount();
}

void CSelection::Remove(CEditItem* item) { m_items.remove(item); }

bool CSelection::Contains(const CEditItem* item) const {
  return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

void CSelection::Toggle(CEditItem* item) {
  if (Contains(item))
    Remove(item);
  else
    Add(item);
}

CEditItem* CSelection::PopFront() {
  if (m_items.empty()) return nullptr;
  CEditItem* item = m_items.front();
  m_items.pop_front();
  return item;
}

void FreePointerVector(std::vector<void*>& pointers) {
  for (void* p : pointers)
    if (p) ::operator delete(p);
  pointers.clear();
}
