// The item factory's constructors of the curve kinds and the curve sets.
#include "app/ItemFactory.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/CEditBlob.h"
#include "curves/CEditBone.h"
#include "curves/CEditLathe.h"
#include "curves/CEditLine.h"
#include "curves/CEditLoft.h"
#include "curves/CEditPrimitive.h"
#include "curves/CEditSketch.h"
#include "curves/CEditSlab.h"
#include "curves/CSkinBinding.h"

void CEditPath::RegisterItemClasses() {
  RegisterItemClass(kItemCurve, [] { return new CEditCurve(); });
  RegisterItemClass(kItemBezier, [] { return new CEditBezier(); });
}

void CEditMultiLineBase::RegisterItemClasses() {
  RegisterItemClass(kItemLathe, [] { return new CEditLathe(); });
  RegisterItemClass(kItemLine, [] { return new CEditLine(); });
  RegisterItemClass(kItemLoft, [] { return new CEditLoft(); });
  RegisterItemClass(kItemBlob, [] { return new CEditBlob(); });
  RegisterItemClass(kItemSlab, [] { return new CEditSlab(); });
  RegisterItemClass(kItemSketch, [] { return new CEditSketch(); });
  CEditBone::RegisterItemClass();
  // The kind and frame come from the primitive's own chunk.
  RegisterItemClass(kItemPrimitive, [] { return new CEditPrimitive(); });
}
