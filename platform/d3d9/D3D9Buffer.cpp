/*
 * Implements buffers whose contents live in system memory and are mirrored into an OpenGL buffer.
 * Lock hands out a pointer into the memory copy and notes the range; the outermost Unlock uploads
 * that range and raises the write count. Each store is also listed by id, which lets a draw log be
 * checked later against the ids and counts it recorded. The vertex and index classes wrap such a
 * store, and vertex declarations are plain copies of their element lists.
 */
#include "platform/d3d9/D3D9Buffer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

// Must stand before the include: it makes the header declare the GL functions themselves and not
// only their pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/D3D9Device.h"

namespace {
// Live buffer stores by id, for the draw logs.
std::unordered_map<unsigned long long, const CD3D9BufferStore*>& Stores() {
  // Built on first use, so it is ready whenever the first store is made. The pointers do not own;
  // each store removes its own entry in its destructor.
  static std::unordered_map<unsigned long long, const CD3D9BufferStore*> stores;
  return stores;
}
unsigned long long g_nextStoreId = 1;
}  // namespace

// The log is a flat list of pairs, id then write count. {5, 2, 9, 1} holds only while store 5 has
// been written twice and store 9 once. A deleted store makes it false, since ids are not reused;
// an empty log is true.
bool D3D9DrawLogCurrent(const std::vector<unsigned long long>& log) {
  for (size_t i = 0; i + 1 < log.size(); i += 2) {
    auto it = Stores().find(log[i]);
    if (it == Stores().end() || it->second->Writes() != log[i + 1]) return false;
  }
  return true;
}

CD3D9BufferStore::CD3D9BufferStore(CD3D9Device* device, UINT size, DWORD usage, D3DPOOL pool)
    : m_device(device), m_data(size, 0), m_usage(usage), m_pool(pool), m_id(g_nextStoreId++) {
  Stores()[m_id] = this;
  m_device->AddRef();
  m_device->MakeCurrent();
  glCreateBuffers(1, &m_gl);
  // Clears errors left by earlier calls, so that the check below speaks only of the allocation.
  while (glGetError() != GL_NO_ERROR) {
  }
  glNamedBufferData(m_gl, size, nullptr, (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &m_gl);
    // 0 marks the failure: Valid() answers false and the destructor has no GL buffer to delete.
    m_gl = 0;
  }
  if (m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultPoolResource(1);
}

CD3D9BufferStore::~CD3D9BufferStore() {
  Stores().erase(m_id);
  if (m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultPoolResource(-1);
  if (m_gl) {
    m_device->MakeCurrent();
    glDeleteBuffers(1, &m_gl);
  }
  // Comes last because the steps above still use the device, and this may be its final reference.
  m_device->Release();
}

HRESULT CD3D9BufferStore::Lock(UINT offset, UINT size, void** ppData, DWORD flags) {
  if (!ppData) return D3DERR_INVALIDCALL;
  UINT total = (UINT)m_data.size();
  // Compares with total - offset because offset + size could overflow. Of 100 bytes, offset 60
  // with size 50 fails, and with size 0 locks the remaining 40.
  if (offset > total || (size && size > total - offset)) return D3DERR_INVALIDCALL;
  if (size == 0) size = total - offset;
  *ppData = m_data.data() + offset;
  // Nested locks widen the range refreshed by the last unlock.
  if (m_lockDepth == 0) {
    m_dirtyBegin = offset;
    m_dirtyEnd = offset + size;
    m_discard = false;
  } else {
    m_dirtyBegin = std::min(m_dirtyBegin, offset);
    m_dirtyEnd = std::max(m_dirtyEnd, offset + size);
  }
  if (flags & D3DLOCK_READONLY) {
    // An empty range makes Unlock skip the upload and leave the write count alone. A nested
    // writing lock can still widen it again.
    if (m_lockDepth == 0) m_dirtyEnd = m_dirtyBegin;
  }
  if ((flags & D3DLOCK_DISCARD) && (m_usage & D3DUSAGE_DYNAMIC)) m_discard = true;
  ++m_lockDepth;
  return D3D_OK;
}

// Only the unlock that matches the outermost lock uploads: locks of 0 to 16 and, inside it, 32 to
// 48 end in one upload of 0 to 48. An unlock without a lock is an error.
HRESULT CD3D9BufferStore::Unlock() {
  if (m_lockDepth == 0) return D3DERR_INVALIDCALL;
  if (--m_lockDepth > 0 || m_dirtyEnd <= m_dirtyBegin) return D3D_OK;
  ++m_writes;
  m_device->MakeCurrent();
  // A discarding lock lets the driver give the buffer fresh storage rather
  // than wait for draws that still read the old contents.
  if (m_discard && m_dirtyBegin == 0 && m_dirtyEnd == m_data.size())
    glNamedBufferData(m_gl, (GLsizeiptr)m_data.size(), m_data.data(), GL_DYNAMIC_DRAW);
  else
    glNamedBufferSubData(m_gl, m_dirtyBegin, m_dirtyEnd - m_dirtyBegin, m_data.data() + m_dirtyBegin);
  return D3D_OK;
}

CD3D9VertexBuffer::CD3D9VertexBuffer(CD3D9Device* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool)
    : m_store(device, size, usage, pool), m_usage(usage), m_fvf(fvf), m_pool(pool) {}
CD3D9VertexBuffer::~CD3D9VertexBuffer() {}

// Adds a reference for the caller, who must release it.
HRESULT CD3D9VertexBuffer::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_store.Device();
  (*pp)->AddRef();
  return D3D_OK;
}

HRESULT CD3D9VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  *d = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool, m_store.Size(), m_fvf};
  return D3D_OK;
}

CD3D9IndexBuffer::CD3D9IndexBuffer(CD3D9Device* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_store(device, size, usage, pool), m_usage(usage), m_format(format), m_pool(pool) {}
CD3D9IndexBuffer::~CD3D9IndexBuffer() {}

HRESULT CD3D9IndexBuffer::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_store.Device();
  (*pp)->AddRef();
  return D3D_OK;
}

HRESULT CD3D9IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  *d = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool, m_store.Size()};
  return D3D_OK;
}

CD3D9VertexDeclaration::CD3D9VertexDeclaration(CD3D9Device* device, const D3DVERTEXELEMENT9* elements, UINT count)
    : m_device(device), m_elements(elements, elements + count) {
  m_device->AddRef();
}

CD3D9VertexDeclaration::~CD3D9VertexDeclaration() { m_device->Release(); }

HRESULT CD3D9VertexDeclaration::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_device;
  m_device->AddRef();
  return D3D_OK;
}

// The count includes the end marker, which is not stored: 3 elements report 4. A null pElement
// asks for the count alone; otherwise *pNum must hold the room available, and too little fails
// with nothing written.
HRESULT CD3D9VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNum) {
  if (!pNum) return D3DERR_INVALIDCALL;
  UINT n = (UINT)m_elements.size() + 1;
  if (pElement) {
    if (*pNum < n) return D3DERR_INVALIDCALL;
    std::copy(m_elements.begin(), m_elements.end(), pElement);
    // D3DDECL_END() expands to a braced list, so the type name in front turns it into a value that
    // can be assigned.
    pElement[n - 1] = D3DVERTEXELEMENT9 D3DDECL_END();
  }
  *pNum = n;
  return D3D_OK;
}
