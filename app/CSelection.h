// The ordered list of selected scene items. As a bus listener it passes every
// line to all selected items ("?SelectedMulti").
#pragma once
#include <list>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"

class CEditItem;

class CSelection : public CSMessageListener {
 public:
  ~CSelection() override = default;
  int OnMessage(const std::string& command, const std::string& argument) override;

  // Appends the item, moving it to the end when already present; returns the
  // new count (0 for a null item).
  int Add(CEditItem* item);
  void Remove(CEditItem* item);
  bool Contains(const CEditItem* item) const;
  void Toggle(CEditItem* item);
  void Clear() { m_items.clear(); }
  // Removes and returns the first entry, none when empty.
  CEditItem* PopFront();

  int GetCount() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  // The most recently selected item (the active item), none when empty.
  CEditItem* Back() const { return m_items.empty() ? nullptr : m_items.back(); }
  const std::list<CEditItem*>& Items() const { return m_items; }

 private:
  std::list<CEditItem*> m_items;
};

// Releases the memory of every non-null element (no destructor runs) and
// empties the array.
void FreePointerVector(std::vector<void*>& pointers);
