// The item factory's constructors of the curve kinds.
#include "app/ItemFactory.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/CEditSketch.h"

void CEditPath::RegisterItemClasses() {
  RegisterItemClass(kItemCurve, [] { return new CEditCurve(); });
  RegisterItemClass(kItemBezier, [] { return new CEditBezier(); });
}

void CEditMultiLineBase::RegisterItemClasses() {
  RegisterItemClass(kItemSketch, [] { return new CEditSketch(); });
}
