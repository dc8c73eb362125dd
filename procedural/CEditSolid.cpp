/*
 * Turns the triangles of scene items into voxel grids, combines two such grids and returns the
 * surface as a quad mesh. PrepareBuild fetches the triangles and sizes the grid, RasterisePending
 * marks cells and fills the inside, Polygonise makes the mesh and FinishBuild refreshes bounds and
 * point cloud, in that order. The middle two only compute, so RunMergeWork may move them to a
 * worker, while the first and last stay on the calling thread. The origin is kept in cells, so a
 * world position is (origin + point) * cellSize. The chosen cell size lives in one static dialog,
 * and each solid reads it when constructed.
 */
#include "procedural/CEditSolid.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "app/CScene.h"
#include "app/CUPDialog.h"
#include "foundation/BulkMemory.h"
#include "foundation/VecMath.h"
#include "platform/win32/MessageBox.h"
#include "render/CD3DApplication.h"
#include "render/COverlayBatch.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;
// Margin in cells on each side of the surface, so every axis of the grid grows by 12.
constexpr int kPadding = 6;

const char* const kTooComplex = "Solid too Complex\n\nTrying with lower resolution";
const char* const kNoMemory =
    "There is not enough memory for a solid of this size.\n\nNothing was merged. Try a larger solid cell size.";
const char* const kNothingToMerge = "The selected objects have no surface to merge.";
const char* const kNoSurface = "The merge gave no surface; the scene is unchanged.";

// A merge runs on the progress dialog's worker, with Cancel, when its work
// adds up to half a second or more: a grid of kLongMergeCells cells takes
// about that long to fill and mesh, and triangles that are cut into
// kLongMergeRasterWork pieces about that long to rasterise.
constexpr double kLongMergeCells = 4000000;
constexpr double kLongMergeRasterWork = 1000000;

// One item's triangles as its export gives them, in world units.
struct ExportMesh {
  CEditItem* item = nullptr;
  // True when the triangles go into the grid; false when the item only widens the bounds.
  bool raster = false;
  std::vector<uint32_t> indices;
  std::vector<MeshRenderVertex> vertices;
};

// Answers false when the item has no usable triangle, and the caller then skips it. The buffers
// are sized from the counts before FillRenderMesh writes into them.
bool FetchExport(CEditItem* requester, CEditItem* item, ExportMesh& out) {
  const int t = item->GetTriangleCount(), n = item->GetVertexCount();
  if (n < 3 || t < 1) return false;
  out.item = item;
  AssignBulk(out.indices, (size_t)t * 3);
  AssignBulk(out.vertices, (size_t)n);
  item->FillRenderMesh(requester, out.indices.data(), out.vertices.data(), 0, 0, item->GetColourArgb());
  // Triangles naming missing vertices or points at infinity are left out.
  size_t kept = 0;
  for (size_t i = 0; i + 2 < out.indices.size(); i += 3) {
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const uint32_t v = out.indices[i + k];
      ok = v < (uint32_t)n && std::isfinite(out.vertices[v].pos.x) && std::isfinite(out.vertices[v].pos.y) &&
           std::isfinite(out.vertices[v].pos.z);
    }
    if (!ok) continue;
    // Good triangles are packed towards the front in place. kept never passes i, so no unread
    // index is overwritten: with three triangles and a bad middle one, the third moves from
    // indices 6-8 to 3-5.
    for (int k = 0; k < 3; ++k) out.indices[kept + k] = out.indices[i + k];
    kept += 3;
  }
  out.indices.resize(kept);
  return kept > 0;
}

}  // namespace

// ---- settings and dialog ----

namespace {

using K = DialogControlKind;

const DialogTemplate kSolidDialog = {
    "Dialog",
    186,
    95,
    "MS Shell Dlg",
    8,
    {
        {K::Label, IDC_STATIC, "Choose precision for merge operations.", 7, 7, 172, 10},
        {K::Button, DialogSolid::IDC_ROUGH, "Rough", 7, 22, 50, 14},
        {K::Button, DialogSolid::IDC_MEDIUM, "Medium", 68, 22, 50, 14},
        {K::Button, DialogSolid::IDC_FINE, "Fine", 129, 22, 50, 14},
        {K::Label, IDC_STATIC, "Solid Cell Size:", 7, 50, 60, 10},
        {K::Edit, DialogSolid::IDC_CELL_SIZE, nullptr, 70, 48, 60, 12},
        {K::DefaultButton, IDOK, "OK", 129, 74, 50, 14},
    },
};

// The one dialog lives from its first use to the end of the program, and its cellSize is the
// stored setting that SolidCellSize hands out by reference.
DialogSolid& GetSolidDialog() {
  static DialogSolid dialog;
  return dialog;
}

}  // namespace

DialogSolid::DialogSolid(CWnd* parent) : CDialog(IDD, parent) { RegisterDialogTemplate(IDD, &kSolidDialog); }

void DialogSolid::DoDataExchange(CDataExchange* dx) {
  // A refused value must not stay behind when the dialog is then closed.
  float value = cellSize;
  DDX_Text(dx, IDC_CELL_SIZE, value);
  DDV_MinMaxFloat(dx, value, 0.00001f, 100000.f);
  cellSize = value;
}

// UpdateData(FALSE) writes the new value into the edit field, replacing whatever was typed there.
void DialogSolid::SetPreset(float value) {
  cellSize = value;
  UpdateData(FALSE);
}

BOOL DialogSolid::OnCommand(int id, int notifyCode) {
  if (notifyCode == BN_CLICKED) {
    if (id == IDC_ROUGH) return SetPreset(0.08f), TRUE;
    if (id == IDC_MEDIUM) return SetPreset(0.02f), TRUE;
    if (id == IDC_FINE) return SetPreset(0.005f), TRUE;
  }
  return CDialog::OnCommand(id, notifyCode);
}

float& SolidCellSize() { return GetSolidDialog().cellSize; }

// The words and values match the dialog's three buttons, so the two must be changed together. Any
// other word, also one in different case, leaves the cell size as it is.
void SetSolidCellSizePreset(const std::string& word) {
  if (word == "Rough") SolidCellSize() = 0.08f;
  if (word == "Medium") SolidCellSize() = 0.02f;
  if (word == "Fine") SolidCellSize() = 0.005f;
}

void RunSolidCellSizeDialog() { GetSolidDialog().DoModal(); }

// ---- point cloud ----

CPointCloud::~CPointCloud() {
  if (m_buffer) m_buffer->Release();
  m_buffer = nullptr;
  drawnCount = 0;
}

// The buffer is reused only when the count is exactly the same, because Unlock takes m_capacity as
// the number of points to draw; a larger buffer would draw points nobody wrote. After a failed
// creation m_buffer is null, so the next call tries again.
bool CPointCloud::Reserve(int n) {
  m_valid = false;
  if (n != m_capacity || !m_buffer) {
    if (m_buffer) m_buffer->Release();
    m_buffer = nullptr;
    m_capacity = n;
    if (!g_pDevice ||
        FAILED(g_pDevice->CreateVertexBuffer((UINT)n * sizeof(Point), 0, 0x52, D3DPOOL_MANAGED, &m_buffer, nullptr))) {
      m_buffer = nullptr;
      return false;
    }
  }
  m_valid = true;
  return true;
}

// Gives null for an empty cloud, a missing device or a failed lock. drawnCount is zeroed first, so
// after any of these Draw shows nothing instead of old points. The caller must write all n points
// and then call Unlock.
CPointCloud::Point* CPointCloud::Lock(int n) {
  drawnCount = 0;
  if (n <= 0 || !Reserve(n)) return nullptr;
  void* data = nullptr;
  if (FAILED(m_buffer->Lock(0, 0, &data, 0))) return nullptr;
  return static_cast<Point*>(data);
}

void CPointCloud::Unlock() {
  if (m_buffer) m_buffer->Unlock();
  drawnCount = m_capacity;
}

void CPointCloud::Bind() {
  if (!g_pDevice || !m_buffer) return;
  g_pDevice->SetFVF(0x52);
  g_pDevice->SetStreamSource(0, m_buffer, 0, sizeof(Point));
}

void CPointCloud::Draw() {
  if (g_pDevice && m_buffer && m_valid && drawnCount > 0)
    g_pDevice->DrawPrimitive(D3DPT_POINTLIST, 0, (UINT)drawnCount);
}

// ---- solid item ----

CEditSolid::CEditSolid() : cellSize(SolidCellSize()) {
  properties.SetUniqueName("Solid");
  boundsMin = CVec3(kFloatMax, kFloatMax, kFloatMax);
  boundsMax = CVec3(-kFloatMax, -kFloatMax, -kFloatMax);
  CreateSolid();
}

CEditSolid::~CEditSolid() {
  FreeSolid();
  FreePolygonMesh();
}

void CEditSolid::CreateSolid() {
  if (!m_solid) m_solid = std::make_unique<CSolid>();
}

void CEditSolid::FreeSolid() { m_solid.reset(); }

CPolygonMesh* CEditSolid::EnsurePolygonMesh() {
  if (!m_mesh) m_mesh = Polygonise();
  return m_mesh.get();
}

void CEditSolid::FreePolygonMesh() { m_mesh.reset(); }

// needsRebuild has to be set before the call, since Rebuild returns at once without it.
void CEditSolid::ResetToDefaultGrid() {
  CreateSolid();
  InitDefaultSolidGrid(*m_solid);
  needsRebuild = 1;
  Rebuild(this, true);
}

CEditItem* CEditSolid::Clone() {
  auto* copy = new CEditSolid();
  copy->CopyFrom(*this);
  return copy;
}

void CEditSolid::CopyFrom(const CEditItem& other) {
  if (const auto* solid = dynamic_cast<const CEditSolid*>(&other)) {
    CreateSolid();
    if (solid->m_solid) m_solid->CopyFrom(*solid->m_solid);
    origin = solid->origin;
    cellSize = solid->cellSize;
  }
  CEditItem::CopyFrom(other);
  Rebuild(this, true);
}

// Recomputes bounds and point cloud from the surface entries and drops the cached mesh, which
// would otherwise show the old cells. A solid without entries keeps inverted bounds.
void CEditSolid::Rebuild(CEditItem*, bool) {
  if (!needsRebuild) return;
  needsRebuild = 0;
  FreePolygonMesh();
  boundsMin = CVec3(kFloatMax, kFloatMax, kFloatMax);
  boundsMax = CVec3(-kFloatMax, -kFloatMax, -kFloatMax);
  if (!m_solid) return;
  const int n = (int)m_solid->entries.size();
  CPointCloud::Point* points = m_cloud.Lock(n);
  int i = 0;
  for (const auto& [key, entry] : m_solid->entries) {
    const CVec3 position = (origin + entry.point) * cellSize;
    boundsMin = CVec3(std::min(boundsMin.x, position.x), std::min(boundsMin.y, position.y),
                      std::min(boundsMin.z, position.z));
    boundsMax = CVec3(std::max(boundsMax.x, position.x), std::max(boundsMax.y, position.y),
                      std::max(boundsMax.z, position.z));
    // Without a vertex buffer the loop still runs to the end, because the bounds are needed even
    // when no cloud can be shown.
    if (!points) continue;
    // Clamping keeps a component outside 0 to 1 from spilling into its neighbour's byte. A colour
    // of (1, 0.5, 0) gives 255, 127 and 0, packed as 0xFFFF7F00.
    auto channel = [](float c) { return (DWORD)std::clamp((int)(c * 255), 0, 255); };
    points[i++] = {position, entry.normal,
                   0xFF000000u + channel(entry.colour.x) * 65536 + channel(entry.colour.y) * 256 +
                       channel(entry.colour.z)};
  }
  if (points) m_cloud.Unlock();
}

void CEditSolid::DrawOverlay(CEditItem*) {
  if (IsSelected()) COverlayBatch::AddAxisLines(boundsMin, boundsMax, 0xFF004488);
}

// Only binds the vertex buffer; the points are drawn by RenderEdges, which relies on that binding
// still being in place.
void CEditSolid::RenderMesh(CEditItem*) { m_cloud.Bind(); }

void CEditSolid::RenderEdges() { m_cloud.Draw(); }

// Every face is a quad and counts as two triangles, so 6 faces give 12. The count polygonises the
// grid if no mesh is cached, and FillRenderMesh then reads the same mesh.
int CEditSolid::GetTriangleCount() { return 2 * (int)EnsurePolygonMesh()->faces.size(); }

int CEditSolid::GetVertexCount() { return (int)EnsurePolygonMesh()->vertices.size(); }

// The caller sizes both arrays from GetTriangleCount and GetVertexCount beforehand. baseIndex is
// added to the indices only; the vertices are written from the start of the array given.
void CEditSolid::FillRenderMesh(CEditItem*, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int,
                                DWORD argb) {
  const CPolygonMesh& mesh = *EnsurePolygonMesh();
  const float factor = mesh.scale * cellSize;
  float minX = kFloatMax, maxX = -kFloatMax, minY = kFloatMax, maxY = -kFloatMax;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    MeshRenderVertex& v = vertices[i];
    v.pos = (origin + mesh.vertices[i]) * factor;
    v.normal = v.pos;
    v.normal.Normalise();
    v.colour = argb;
    v.mask = 0;
    minX = std::min(minX, v.pos.x), maxX = std::max(maxX, v.pos.x);
    minY = std::min(minY, v.pos.y), maxY = std::max(maxY, v.pos.y);
  }
  // A flat extent is replaced by 1 so that the division below stays defined. With x running from 2
  // to 6, a vertex at 3 gets u = 0.25; v is measured the same way along y but turned over, so the
  // lowest y gets 1.
  const float rangeX = maxX > minX ? maxX - minX : 1.f, rangeY = maxY > minY ? maxY - minY : 1.f;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    vertices[i].u = (vertices[i].pos.x - minX) / rangeX;
    vertices[i].v = 1 - (vertices[i].pos.y - minY) / rangeY;
  }
  uint32_t* out = indices;
  // Both triangles run against the face's own corner order and share the diagonal from a to c:
  // corners 0, 1, 2, 3 give 2, 1, 0 and 0, 3, 2.
  for (const PolygonFace& f : mesh.faces) {
    const uint32_t a = f.v[0] + baseIndex, b = f.v[1] + baseIndex, c = f.v[2] + baseIndex, d = f.v[3] + baseIndex;
    *out++ = c, *out++ = b, *out++ = a;
    *out++ = a, *out++ = d, *out++ = c;
  }
  // The mesh is released once it has been copied out, so the next count or fill polygonises again.
  FreePolygonMesh();
}

bool CEditSolid::BuildFromItems(std::vector<CEditItem*> items, const std::vector<CEditItem*>* frame) {
  if (!PrepareBuild(std::move(items), frame)) return false;
  RasterisePending();
  FinishBuild();
  return true;
}

// Bounds come from the frame when there is one, but only members that are also in items are
// rasterised; an item outside the frame is left out altogether. The triangles are copied here, so
// RasterisePending no longer needs the items.
bool CEditSolid::PrepareBuild(std::vector<CEditItem*> items, const std::vector<CEditItem*>* frame) {
  CreateSolid();
  m_pending.clear();
  // The test is written as a negation so that NaN is caught too. A bad size would break the
  // division by cellSize below.
  if (!(cellSize > 0) || !std::isfinite(cellSize)) cellSize = 0.02f;
  const std::vector<CEditItem*>& boundItems = frame ? *frame : items;
  std::vector<ExportMesh> meshes;
  for (CEditItem* item : boundItems) {
    if (!item || item == this) continue;
    ExportMesh mesh;
    if (!FetchExport(this, item, mesh)) continue;
    mesh.raster = std::find(items.begin(), items.end(), item) != items.end();
    meshes.push_back(std::move(mesh));
  }
  bool any = false;
  for (const ExportMesh& mesh : meshes) any = any || mesh.raster;
  if (!any) {
    AfxMessageBox(kNothingToMerge, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Each pass measures the bounds at the present cell size, and a grid that is too large doubles
  // the size and starts over. Everything in cells, origin included, must be worked out again then.
  for (;;) {
    const float s = 1.f / cellSize;
    CVec3 lo(kFloatMax, kFloatMax, kFloatMax), hi(-kFloatMax, -kFloatMax, -kFloatMax);
    for (const ExportMesh& mesh : meshes)
      for (uint32_t index : mesh.indices) {
        // Going through the indices leaves out vertices that no kept triangle uses, so a stray
        // point at infinity cannot blow up the bounds.
        const CVec3 p = mesh.vertices[index].pos * s;
        lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
      }
    const CVec3 pad((float)kPadding, (float)kPadding, (float)kPadding);
    origin = lo - pad;
    const CVec3 e = (hi + pad) - (lo - pad);
    // The product is taken in double, as three int factors could overflow. A span of 100 x 50 x 20
    // cells becomes 112 x 62 x 32 = 222208 with padding; after one doubling it is 62 x 37 x 22 =
    // 50468.
    if ((double)e.x * e.y * e.z > (double)kMaxSolidCells) {
      if (!tooComplexShown) AfxMessageBox(kTooComplex, MB_OK);
      tooComplexShown = true;
      cellSize *= 2;
      continue;
    }
    // The fraction lost in the conversion to int is less than one cell and comes out of the
    // padding on the high side.
    m_solid->Resize((int)e.x, (int)e.y, (int)e.z);
    if (!m_solid->HasBits()) {
      AfxMessageBox(kNoMemory, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    break;
  }
  // The vectors are moved, not copied, which empties the export meshes; nothing may read them
  // after this.
  for (ExportMesh& mesh : meshes)
    if (mesh.raster) m_pending.push_back({std::move(mesh.indices), std::move(mesh.vertices)});
  return true;
}

size_t CEditSolid::PendingTriangles() const {
  size_t n = 0;
  for (const SourceMesh& mesh : m_pending) n += mesh.indices.size() / 3;
  return n;
}

// The first factor is widened so that the whole product is computed in 64 bits.
int64_t CEditSolid::GridCells() const { return m_solid ? (int64_t)m_solid->X * m_solid->Y * m_solid->Z : 0; }

namespace {
// The rasterising work of one triangle (corners in cells): its pieces follow
// its area in cells, plus a little for the triangle itself.
double TriangleWork(const CVec3& a, const CVec3& b, const CVec3& c) {
  // Half the cross product's length is the area. A right triangle with legs of 10 cells has area
  // 50 and counts as 401.
  const double area = 0.5 * Cross(b - a, c - a).Length();
  // An overflowing area counts as 1, because a single infinite value would spoil the total and the
  // percentages.
  return std::isfinite(area) ? 8.0 * area + 1.0 : 1.0;
}
}  // namespace

// Ask before RasterisePending, which empties the list. The origin is not subtracted, since
// shifting a triangle leaves its area unchanged.
double CEditSolid::PendingWork() const {
  const float s = 1.f / cellSize;
  double work = 0;
  for (const SourceMesh& mesh : m_pending)
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
      work += TriangleWork(mesh.vertices[mesh.indices[t]].pos * s, mesh.vertices[mesh.indices[t + 1]].pos * s,
                           mesh.vertices[mesh.indices[t + 2]].pos * s);
  return work;
}

// On a cancel the grid is left partly filled, so the solid must be thrown away. The pending
// triangles are gone either way, and a second run needs a new PrepareBuild.
bool CEditSolid::RasterisePending(CUPDialog* progress) {
  const float s = 1.f / cellSize;
  const double total = std::max(1.0, PendingWork());
  double done = 0;
  int shown = -1;
  // A large triangle takes long on its own: the user's Cancel reaches into it.
  if (progress) m_solid->SetAbortCheck([progress] { return progress->IsAborted(); });
  // Clears the abort check on every way out, exceptions included. The check holds a pointer to the
  // dialog, which RunMergeWork destroys while the solid lives on.
  struct Unset {
    CSolid* solid;
    ~Unset() { solid->SetAbortCheck(nullptr); }
  } unset{m_solid.get()};
  for (const SourceMesh& mesh : m_pending)
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const CVec3 a = mesh.vertices[mesh.indices[t]].pos * s - origin;
      const CVec3 b = mesh.vertices[mesh.indices[t + 1]].pos * s - origin;
      const CVec3 c = mesh.vertices[mesh.indices[t + 2]].pos * s - origin;
      m_solid->RasteriseTriangle(a, b, c);
      if (!progress) continue;
      // RasteriseTriangle may have stopped halfway through a triangle, so its own flag is asked as
      // well as the dialog.
      if (m_solid->SubdivisionAborted() || progress->IsAborted()) {
        m_pending.clear();
        return false;
      }
      done += TriangleWork(a, b, c);
      // Rasterising fills the bar to 60 at most; ReportMeshing continues at 70. The dialog is told
      // only when the whole percentage changes, not for each triangle.
      const int percent = int(done * 60 / total);
      if (percent != shown) progress->SetProgress(shown = percent);
    }
  m_pending.clear();
  if (progress && progress->IsAborted()) return false;
  m_solid->FillInterior();
  return !(progress && progress->IsAborted());
}

// The mesh goes in after Rebuild, because Rebuild frees the cached one. Handing it over saves
// polygonising the same cells a second time.
void CEditSolid::FinishBuild(std::unique_ptr<CPolygonMesh> mesh) {
  needsRebuild = 1;
  Rebuild(this, true);
  if (mesh) m_mesh = std::move(mesh);
}

// Returns a fresh mesh and leaves the item's cache alone, which lets the worker call it. Without a
// grid the mesh is empty.
std::unique_ptr<CPolygonMesh> CEditSolid::Polygonise() const {
  auto mesh = std::make_unique<CPolygonMesh>();
  if (m_solid) mesh->BuildFromSolid(*m_solid, 1);
  return mesh;
}

void CEditSolid::Combine(CEditSolid& other, int op) {
  CombineCells(other, op);
  needsRebuild = 1;
  Rebuild(this, true);
}

void CEditSolid::CombineCells(CEditSolid& other, int op) {
  // Only the low byte of op counts: 0 becomes code 1 and 1 becomes code 2. Any other code leaves
  // the grid untouched.
  const int code = (op & 0xFF) + 1;
  if (!m_solid || !other.m_solid || (code != kSolidSubtract && code != kSolidIntersect)) return;
  // The other grid may have another cell size: the primitive maps this
  // grid's cells into it.
  const float scale = cellSize / other.cellSize;
  // The other grid's corner, measured in this grid's cells. Along one axis, with cell sizes 0.02
  // here and 0.04 there and origins 5 and 10, the corner lies at 10 * 2 - 5 = 15 and scale is 0.5.
  // Two solids built over one frame get offset 0 and scale 1.
  const CVec3 offset = other.origin * (other.cellSize / cellSize) - origin;
  CPrimSolid primitive(other.m_solid.get(), offset, scale);
  m_solid->ApplyPrimitive(primitive, (SolidOp)code);
}

// The selected items are built into a temporary solid with its own grid, so cell sizes may differ.
// If that build fails, this solid stays unchanged.
void CEditSolid::BooleanWithChildren(int operation) {
  std::vector<CEditItem*> others;
  CollectSelectedItemsExcept(others, this);
  CEditSolid children;
  if (!children.BuildFromItems(others)) return;
  Combine(children, operation);
}

// ---- turning frame ----

void PolylineTurningFrame::Build(const std::vector<CVec3>& points) {
  // Fewer than two points leave the earlier contents in place.
  const size_t n = points.size();
  if (n < 2) return;
  turns.assign(n, CVec3(0, 0, 0));
  for (size_t i = 1; i + 1 < n; ++i) {
    const CVec3 a = points[i] - points[i - 1], b = points[i + 1] - points[i];
    CVec3 axis;
    D3DXVec3Cross(&axis, &a, &b);
    // Both values carry the same factor, the product of the segment lengths, which atan2 cancels,
    // so the segments need no normalising. The points (0,0,0), (1,0,0), (1,1,0) give axis (0,0,1)
    // and an angle of pi/2.
    const float sine = axis.Length(), cosine = D3DXVec3Dot(&a, &b);
    // Parallel segments or a repeated point give no axis to divide by, so the turn stays zero.
    if (sine == 0) continue;
    turns[i] = axis / sine * std::atan2(sine, cosine);
  }
  start = points[0];
  // Not a unit vector: it keeps the length of the first segment.
  direction = points[1] - points[0];
}

// ---- merges ----

namespace {

// Runs the computing half of a merge: here when it is short, else on the
// progress dialog's worker. False when the user cancelled. Memory running out
// on the worker is reported here, as on this thread.
bool RunMergeWork(int64_t cells, double rasterWork, const std::function<bool(CUPDialog*)>& work) {
  // The two shares add up: 2000000 cells (0.5) with 400000 pieces (0.4) run here, while 500000
  // pieces bring the sum to 1 and open the dialog. Without a dialog, work receives null and cannot
  // be cancelled.
  if (double(cells) / kLongMergeCells + rasterWork / kLongMergeRasterWork < 1) return work(nullptr);
  bool completed = false, noMemory = false;
  CUPDialog dialog(
      nullptr,
      [&](CUPDialog* d) -> BYTE {
        try {
          d->SetStatus("Rasterising...");
          // The results are written through references into this frame and read only after Run has
          // returned.
          completed = work(d);
        } catch (const std::bad_alloc&) {
          // An exception must not leave the worker's thread function, so running out of memory is
          // only noted here and thrown again on the calling thread, after the dialog is cleaned
          // up.
          noMemory = true;
        }
        return 1;
      },
      nullptr, "Voxel Merge...", TRUE);
  const int result = dialog.Run();
  dialog.Cleanup();
  if (noMemory) throw std::bad_alloc();
  // Both are checked: the dialog may report a cancel, or the work itself may have given up.
  return result != CUPDialog::kAborted && completed;
}

// The quad mesh of a finished merge; none, when asked after a message, when
// the result is empty (an intersection of parts apart is empty by design).
CEditItem* MergeResult(CEditSolid& solid, std::unique_ptr<CPolygonMesh> mesh, bool sayWhenEmpty) {
  solid.FinishBuild(std::move(mesh));
  CEditItem* quad = solid.ConvertToQuadMesh();
  if (!quad && sayWhenEmpty) AfxMessageBox(kNoSurface, MB_OK | MB_ICONEXCLAMATION);
  return quad;
}

void ReportMeshing(CUPDialog* progress) {
  if (!progress) return;
  progress->SetStatus("Making Mesh...");
  progress->SetProgress(70);
}

}  // namespace

CEditItem* VoxelMergeItems(const std::vector<CEditItem*>& items) {
  try {
    CEditSolid solid;
    // PrepareBuild has already shown its message, so nothing more is said here.
    if (!solid.PrepareBuild(items)) return nullptr;
    std::unique_ptr<CPolygonMesh> mesh;
    // Both estimates are read before the work starts, while the pending triangles still exist.
    const bool done = RunMergeWork(solid.GridCells(), solid.PendingWork(), [&](CUPDialog* progress) {
      if (!solid.RasterisePending(progress)) return false;
      ReportMeshing(progress);
      mesh = solid.Polygonise();
      return !(progress && progress->IsAborted());
    });
    if (!done) return nullptr;
    return MergeResult(solid, std::move(mesh), true);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(kNoMemory, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
}

CEditItem* VoxelBooleanItems(CEditItem* a, const std::vector<CEditItem*>& others, int op) {
  try {
    // Both solids are built over the bounds of every item, so that they
    // share origin, cell size and dimensions and combine cell for cell.
    std::vector<CEditItem*> frame{a};
    frame.insert(frame.end(), others.begin(), others.end());
    // Both take the same cell size from the setting and coarsen over the same frame, so they
    // arrive at the same grid.
    CEditSolid first, second;
    if (!first.PrepareBuild({a}, &frame)) return nullptr;
    // The second solid goes through the same doublings, and the user should not see the same
    // message twice.
    second.tooComplexShown = first.tooComplexShown;
    if (!second.PrepareBuild(others, &frame)) return nullptr;
    std::unique_ptr<CPolygonMesh> mesh;
    const int64_t cells = first.GridCells() + second.GridCells();
    const bool done =
        RunMergeWork(cells, first.PendingWork() + second.PendingWork(), [&](CUPDialog* progress) {
          if (!first.RasterisePending(progress) || !second.RasterisePending(progress)) return false;
          // Combine would also call Rebuild, which fills the Direct3D vertex buffer; that is left
          // to FinishBuild on the calling thread. The result ends up in first, and second is only
          // read.
          first.CombineCells(second, op);
          ReportMeshing(progress);
          mesh = first.Polygonise();
          return !(progress && progress->IsAborted());
        });
    if (!done) return nullptr;
    // An empty result passes silently here, unlike in VoxelMergeItems, so the caller must be ready
    // for none.
    return MergeResult(first, std::move(mesh), false);
  } catch (const std::bad_alloc&) {
    AfxMessageBox(kNoMemory, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
}
