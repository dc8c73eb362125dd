#include "procedural/CEditSolid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <tuple>
#include <unordered_map>

#include "app/CScene.h"
#include "platform/win32/MessageBox.h"
#include "render/CD3DApplication.h"
#include "render/COverlayBatch.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;
constexpr int kPadding = 6;

const char* const kTooComplex = "Solid too Complex\n\nTrying with lower resolution";
const char* const kNoMemory =
    "There is not enough memory for a solid of this size.\n\nNothing was merged. Try a larger solid cell size.";
const char* const kNothingToMerge = "The selected objects have no surface to merge.";

// One item's triangles as its export gives them, in world units.
struct ExportMesh {
  CEditItem* item = nullptr;
  bool raster = false;
  std::vector<uint32_t> indices;
  std::vector<MeshRenderVertex> vertices;
};

bool FetchExport(CEditItem* requester, CEditItem* item, ExportMesh& out) {
  const int t = item->GetTriangleCount(), n = item->GetVertexCount();
  if (n < 3 || t < 1) return false;
  out.item = item;
  out.indices.assign((size_t)t * 3, 0);
  out.vertices.assign((size_t)n, MeshRenderVertex{});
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
    for (int k = 0; k < 3; ++k) out.indices[kept + k] = out.indices[i + k];
    kept += 3;
  }
  out.indices.resize(kept);
  return kept > 0;
}

// Least significant digit first, 11 bits a pass, over the bits in use: the
// edge lists of million-triangle meshes sort several times faster so.
void RadixSort(std::vector<uint64_t>& keys) {
  uint64_t all = 0;
  for (uint64_t k : keys) all |= k;
  std::vector<uint64_t> buffer(keys.size());
  for (int shift = 0; shift < 64 && (all >> shift) != 0; shift += 11) {
    size_t count[2049] = {};
    for (uint64_t k : keys) ++count[((k >> shift) & 2047) + 1];
    for (int i = 0; i < 2048; ++i) count[i + 1] += count[i];
    for (uint64_t k : keys) buffer[count[(k >> shift) & 2047]++] = k;
    keys.swap(buffer);
  }
}

// Whether every edge is used an even number of times once the vertices
// are numbered by `ids`.
bool EdgesPaired(const ExportMesh& mesh, const std::vector<int32_t>& ids) {
  std::vector<uint64_t> edges;
  edges.reserve(mesh.indices.size());
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      uint32_t a = (uint32_t)ids[mesh.indices[t + k]];
      uint32_t b = (uint32_t)ids[mesh.indices[t + (k + 1) % 3]];
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      edges.push_back((uint64_t)a << 32 | b);
    }
  RadixSort(edges);
  for (size_t i = 0; i < edges.size();) {
    size_t j = i;
    while (j < edges.size() && edges[j] == edges[i]) ++j;
    if ((j - i) % 2 != 0) return false;
    i = j;
  }
  return true;
}

// Vertices at the same place get one number.
std::vector<int32_t> WeldExact(const ExportMesh& mesh) {
  const size_t n = mesh.vertices.size();
  std::vector<int32_t> order(n), ids(n);
  for (size_t i = 0; i < n; ++i) order[i] = (int32_t)i;
  auto key = [&](int32_t i) {
    const CVec3& p = mesh.vertices[(size_t)i].pos;
    return std::make_tuple(p.x, p.y, p.z);
  };
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
  for (size_t i = 0; i < n; ++i)
    ids[(size_t)order[i]] = i > 0 && key(order[i]) == key(order[i - 1]) ? ids[(size_t)order[i - 1]] : (int32_t)i;
  return ids;
}

// Vertices closer than the tolerance get one number.
std::vector<int32_t> WeldNear(const ExportMesh& mesh, float tolerance) {
  const size_t n = mesh.vertices.size();
  std::vector<int32_t> parent(n);
  for (size_t i = 0; i < n; ++i) parent[i] = (int32_t)i;
  auto find = [&](int32_t v) {
    while (parent[(size_t)v] != v) v = parent[(size_t)v] = parent[(size_t)parent[(size_t)v]];
    return v;
  };
  struct KeyHash {
    size_t operator()(const std::array<int64_t, 3>& k) const {
      return (size_t)(k[0] * 73856093LL ^ k[1] * 19349663LL ^ k[2] * 83492791LL);
    }
  };
  std::unordered_map<std::array<int64_t, 3>, std::vector<int32_t>, KeyHash> buckets;
  buckets.reserve(n);
  const double inverse = 1.0 / tolerance;
  auto keyOf = [&](const CVec3& p) {
    return std::array<int64_t, 3>{(int64_t)std::floor(p.x * inverse), (int64_t)std::floor(p.y * inverse),
                                  (int64_t)std::floor(p.z * inverse)};
  };
  for (size_t i = 0; i < n; ++i) buckets[keyOf(mesh.vertices[i].pos)].push_back((int32_t)i);
  for (size_t i = 0; i < n; ++i) {
    const CVec3& p = mesh.vertices[i].pos;
    const auto k = keyOf(p);
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          auto it = buckets.find({k[0] + dx, k[1] + dy, k[2] + dz});
          if (it == buckets.end()) continue;
          for (int32_t j : it->second) {
            if ((size_t)j >= i) continue;
            const CVec3 d = mesh.vertices[(size_t)j].pos - p;
            if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance) {
              const int32_t a = find((int32_t)i), b = find(j);
              if (a != b) parent[(size_t)std::max(a, b)] = std::min(a, b);
            }
          }
        }
  }
  std::vector<int32_t> ids(n);
  for (size_t i = 0; i < n; ++i) ids[i] = find((int32_t)i);
  return ids;
}

// Whether every edge of the surface is shared by an even number of
// triangles once points closer than `tolerance` are taken as one: a surface
// with a rim has no inside for the fill to find.
bool IsClosedSurface(const ExportMesh& mesh, float tolerance) {
  return EdgesPaired(mesh, WeldExact(mesh)) || EdgesPaired(mesh, WeldNear(mesh, tolerance));
}

void ShowOpenSurface(CEditItem* item) {
  const std::string text = "The surface of \"" + item->GetDisplayName() +
                           "\" is not closed, so it has no inside to merge.\n\nNothing was merged.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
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
  if (!m_mesh) {
    m_mesh = std::make_unique<CPolygonMesh>();
    if (m_solid) m_mesh->BuildFromSolid(*m_solid, 1);
  }
  return m_mesh.get();
}

void CEditSolid::FreePolygonMesh() { m_mesh.reset(); }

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
    if (!points) continue;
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

void CEditSolid::RenderMesh(CEditItem*) { m_cloud.Bind(); }

void CEditSolid::RenderEdges() { m_cloud.Draw(); }

int CEditSolid::GetTriangleCount() { return 2 * (int)EnsurePolygonMesh()->faces.size(); }

int CEditSolid::GetVertexCount() { return (int)EnsurePolygonMesh()->vertices.size(); }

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
  const float rangeX = maxX > minX ? maxX - minX : 1.f, rangeY = maxY > minY ? maxY - minY : 1.f;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    vertices[i].u = (vertices[i].pos.x - minX) / rangeX;
    vertices[i].v = 1 - (vertices[i].pos.y - minY) / rangeY;
  }
  uint32_t* out = indices;
  for (const PolygonFace& f : mesh.faces) {
    const uint32_t a = f.v[0] + baseIndex, b = f.v[1] + baseIndex, c = f.v[2] + baseIndex, d = f.v[3] + baseIndex;
    *out++ = c, *out++ = b, *out++ = a;
    *out++ = a, *out++ = d, *out++ = c;
  }
  FreePolygonMesh();
}

bool CEditSolid::BuildFromItems(std::vector<CEditItem*> items, const std::vector<CEditItem*>* frame) {
  CreateSolid();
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
  // Gaps far below a cell are invisible to the rasteriser.
  for (const ExportMesh& mesh : meshes)
    if (mesh.raster && !IsClosedSurface(mesh, cellSize * 1e-3f)) {
      ShowOpenSurface(mesh.item);
      return false;
    }

  for (;;) {
    const float s = 1.f / cellSize;
    CVec3 lo(kFloatMax, kFloatMax, kFloatMax), hi(-kFloatMax, -kFloatMax, -kFloatMax);
    for (const ExportMesh& mesh : meshes)
      for (uint32_t index : mesh.indices) {
        const CVec3 p = mesh.vertices[index].pos * s;
        lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
      }
    const CVec3 pad((float)kPadding, (float)kPadding, (float)kPadding);
    origin = lo - pad;
    const CVec3 e = (hi + pad) - (lo - pad);
    if ((double)e.x * e.y * e.z > (double)kMaxSolidCells) {
      if (!tooComplexShown) AfxMessageBox(kTooComplex, MB_OK);
      tooComplexShown = true;
      cellSize *= 2;
      continue;
    }
    m_solid->Resize((int)e.x, (int)e.y, (int)e.z);
    if (!m_solid->HasBits()) {
      AfxMessageBox(kNoMemory, MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    for (const ExportMesh& mesh : meshes) {
      if (!mesh.raster) continue;
      for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const CVec3 a = mesh.vertices[mesh.indices[t]].pos * s - origin;
        const CVec3 b = mesh.vertices[mesh.indices[t + 1]].pos * s - origin;
        const CVec3 c = mesh.vertices[mesh.indices[t + 2]].pos * s - origin;
        m_solid->RasteriseTriangle(a, b, c);
      }
    }
    break;
  }
  m_solid->FillInterior();
  needsRebuild = 1;
  Rebuild(this, true);
  return true;
}

void CEditSolid::Combine(CEditSolid& other, int op) {
  const int code = (op & 0xFF) + 1;
  if (!m_solid || !other.m_solid || (code != kSolidSubtract && code != kSolidIntersect)) return;
  // The other grid may have another cell size: the primitive maps this
  // grid's cells into it.
  const float scale = cellSize / other.cellSize;
  const CVec3 offset = other.origin * (other.cellSize / cellSize) - origin;
  CPrimSolid primitive(other.m_solid.get(), offset, scale);
  m_solid->ApplyPrimitive(primitive, (SolidOp)code);
  needsRebuild = 1;
  Rebuild(this, true);
}

void CEditSolid::BooleanWithChildren(int operation) {
  std::vector<CEditItem*> others;
  CollectSelectedItemsExcept(others, this);
  CEditSolid children;
  if (!children.BuildFromItems(others)) return;
  Combine(children, operation);
}

// ---- turning frame ----

void PolylineTurningFrame::Build(const std::vector<CVec3>& points) {
  const size_t n = points.size();
  if (n < 2) return;
  turns.assign(n, CVec3(0, 0, 0));
  for (size_t i = 1; i + 1 < n; ++i) {
    const CVec3 a = points[i] - points[i - 1], b = points[i + 1] - points[i];
    CVec3 axis;
    D3DXVec3Cross(&axis, &a, &b);
    const float sine = axis.Length(), cosine = D3DXVec3Dot(&a, &b);
    if (sine == 0) continue;
    turns[i] = axis / sine * std::atan2(sine, cosine);
  }
  start = points[0];
  direction = points[1] - points[0];
}

// ---- merges ----

CEditItem* VoxelMergeItems(const std::vector<CEditItem*>& items) {
  try {
    CEditSolid solid;
    if (!solid.BuildFromItems(items)) return nullptr;
    return solid.ConvertToQuadMesh();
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
    CEditSolid first, second;
    if (!first.BuildFromItems({a}, &frame)) return nullptr;
    second.tooComplexShown = first.tooComplexShown;
    if (!second.BuildFromItems(others, &frame)) return nullptr;
    first.Combine(second, op);
    return first.ConvertToQuadMesh();
  } catch (const std::bad_alloc&) {
    AfxMessageBox(kNoMemory, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
}
