// libFuzzer target: the model-file reader over arbitrary bytes, with every
// item class registered as the program registers them, and a "Misc" object
// to take the backdrops. Every input must either read or leave the scene as
// it was, without crashing, hanging or allocating what the data cannot hold.
// Seeds of every item kind: make_model_seeds writes them.
#include <cstddef>
#include <cstdint>

#include "app/CAppRoot.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "platform/mfc/CMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CScene* scene = [] {
    RegisterAllItemClasses();
    new CMisc();
    return new CScene();
  }();
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size), 0);
  const size_t before = scene->items.size();
  if (!scene->ReadModel(&file) && scene->items.size() != before) __builtin_trap();
  // A pick across the origin reaches the curves and the action gizmos,
  // whose boxes come from the parameters read.
  const SRay ray(CVec3(-5, 0.25f, 0.5f), CVec3(1, 0, 0));
  for (CEditItem* item : scene->items) {
    item->GetDisplayName();
    item->GetCentre();
    item->PickElement(ray);
    float distance = 1e14f, t = 0;
    item->PickDistance(ray, distance, t);
    item->GetTriangleCount();
    item->GetVertexCount();
  }
  scene->NextItemId();
  scene->DeleteAllItems();
  return 0;
}
