/*
 * Builds the small meshes and curves that action tests work on and gives those tests a registered
 * scene. SetUp registers the item classes, the scene and the undo manager, then fills a new
 * command registry, which RunCommand searches by id. Tests add items, select them, run a command
 * and read the outcome through ResultPoints or ActionItems.
 */
#include "ActionTestUtil.h"

#include "app/AppServices.h"
#include "app/CAppRoot.h"
#include "app/SceneServices.h"
#include "curves/CEditCurve.h"
#include "meshitems/CEditPure.h"

CEditQuad* NewActionSheet(float z, float h) {
  auto* item = new CEditQuad();
  QuadMesh& m = *item->GetQuadMesh();
  for (const CVec3& p : {CVec3(-h, -h, z), CVec3(h, -h, z), CVec3(h, h, z), CVec3(-h, h, z)}) m.AddPoint(p);
  m.ResetUVPoints();
  m.m_Faces.SetSize(1);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  item->Rebuild(item, true);
  return item;
}

CEditQuad* NewColumn(int rows, float height) {
  auto* item = new CEditQuad();
  QuadMesh& m = *item->GetQuadMesh();
  for (int r = 0; r <= rows; ++r) {
    const float y = height * float(r) / float(rows);
    m.AddPoint(CVec3(-0.5f, y, 0));
    m.AddPoint(CVec3(0.5f, y, 0));
  }
  m.ResetUVPoints();
  m.m_Faces.SetSize(rows);
  for (int r = 0; r < rows; ++r) {
    const int a = 2 * r;
    // Row r uses points 2r and 2r + 1 and the pair above, going round the quad: row 1 gives 2, 3,
    // 5, 4.
    m.m_Faces[r].SetQuad(a, a + 1, a + 3, a + 2, a, a + 1, a + 3, a + 2);
  }
  item->Rebuild(item, true);
  return item;
}

void AddCurve(CEditAction* item, const std::vector<CVec3>& points) {
  CEditCurve curve;
  for (const CVec3& p : points) curve.GetPolyLine()->AddPoint(p);
  item->AddCurve(&curve);
}

std::vector<CVec3> ResultPoints(CEditAction* item) {
  std::vector<CVec3> out;
  // A missing result and a result without a mesh both come back as an empty list.
  if (item->results.empty()) return out;
  PureMesh* mesh = CEditPure::GetMesh(item->results.front());
  if (!mesh) return out;
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) out.push_back(mesh->Vertex(i)->pos);
  return out;
}

void ActionSceneFixture::SetUp() {


  RegisterAllItemClasses();
  scene.Register();
  undo.Register();
  commands = std::make_unique<AppCommands>();
  commands->RegisterBuiltinCommands();
}

void ActionSceneFixture::TearDown() {
  scene.DeleteAllItems();
  commands.reset();


}

void ActionSceneFixture::Select(std::initializer_list<CEditItem*> items) {
  scene.SelectOnly(nullptr);
  for (CEditItem* item : items) scene.AddToSelection(item);
}

void ActionSceneFixture::RunCommand(const std::string& id) {
  AppControl* control = commands->Find(id);
  // A failed assertion leaves only this function; the calling test carries on.
  ASSERT_NE(control, nullptr) << id;
  control->Execute();
}

std::vector<CEditAction*> ActionSceneFixture::ActionItems() {
  std::vector<CEditAction*> out;
  for (CEditItem* item : scene.items)
    if (CEditAction* a = item->AsAction()) out.push_back(a);
  return out;
}
