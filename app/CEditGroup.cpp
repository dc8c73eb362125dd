/*
 * Writes and reads an item's two ids in one fixed order.
 */
#include "app/CEditGroup.h"

#include "platform/mfc/CArchive.h"

void CEditGroup::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<int>(id) << static_cast<int>(parentId);
  ar.Close();
}

void CEditGroup::Load(CFile* file) {
  CArchive ar(file, CArchive::load);
  int newId = 0, newParent = 0;
  ar >> newId >> newParent;
  ar.Close();
  // Both reads come first: one that throws leaves the old ids.
  id = newId;
  parentId = newParent;
}
