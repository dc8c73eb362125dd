// Vertex and index buffers: a system-memory copy (so that a lock with no
// flags keeps the earlier contents and managed buffers survive a reset) and an
// OpenGL buffer refreshed over the locked range on unlock.
#pragma once
#include <vector>
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3d9/d3d9.h"

class CD3D9Device;

// The part that vertex and index buffers share. It holds a counted reference to its device from
// construction to destruction, so the device outlives the store.
class CD3D9BufferStore {
 public:
  CD3D9BufferStore(CD3D9Device* device, UINT size, DWORD usage, D3DPOOL pool);
  ~CD3D9BufferStore();
  bool Valid() const { return m_gl != 0; }
  // Locks may be nested, and each successful one needs its own Unlock; the GL buffer stays stale
  // until the last of them.
  HRESULT Lock(UINT offset, UINT size, void** ppData, DWORD flags);
  HRESULT Unlock();
  unsigned GLName() const { return m_gl; }
  UINT Size() const { return (UINT)m_data.size(); }
  const uint8_t* Data() const { return m_data.data(); }
  // Adds no reference, unlike the GetDevice methods of the buffer classes.
  CD3D9Device* Device() const { return m_device; }
  // A number no other buffer of this run bears, and how often it was written.
  unsigned long long Id() const { return m_id; }
  unsigned long long Writes() const { return m_writes; }

 private:
  CD3D9Device* m_device;
  // Sized once in the constructor and never resized, so pointers from Lock stay good as long as
  // the store lives. Starts as zeros.
  std::vector<uint8_t> m_data;
  unsigned m_gl = 0;
  DWORD m_usage;
  D3DPOOL m_pool;
  int m_lockDepth = 0;
  // Bytes from begin up to but not including end, merged over nested locks; nothing is uploaded
  // when end is not above begin.
  UINT m_dirtyBegin = 0, m_dirtyEnd = 0;
  // Set by a discarding lock on a dynamic buffer and reset by the next outermost lock. It matters
  // only if the whole buffer was locked.
  bool m_discard = false;
  unsigned long long m_id = 0;
  // Counts uploads, not locks: read-only locks leave it unchanged.
  unsigned long long m_writes = 0;
};

// Adds the Direct3D description to a store it holds by value, so the GL buffer goes when the last
// reference to this object does.
class CD3D9VertexBuffer : public CD3D9Unknown<IDirect3DVertexBuffer9> {
 public:
  CD3D9VertexBuffer(CD3D9Device* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
  ~CD3D9VertexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT o, UINT s, void** pp, DWORD f) override { return m_store.Lock(o, s, pp, f); }
  HRESULT Unlock() override { return m_store.Unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;
  CD3D9BufferStore& Store() { return m_store; }

 private:
  CD3D9BufferStore m_store;
  DWORD m_usage, m_fvf;
  D3DPOOL m_pool;
};

class CD3D9IndexBuffer : public CD3D9Unknown<IDirect3DIndexBuffer9> {
 public:
  CD3D9IndexBuffer(CD3D9Device* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~CD3D9IndexBuffer() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT o, UINT s, void** pp, DWORD f) override { return m_store.Lock(o, s, pp, f); }
  HRESULT Unlock() override { return m_store.Unlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;
  CD3D9BufferStore& Store() { return m_store; }
  D3DFORMAT Format() const { return m_format; }

 private:
  CD3D9BufferStore m_store;
  DWORD m_usage;
  D3DFORMAT m_format;
  D3DPOOL m_pool;
};

// Copies the elements on construction, so the caller's array may go afterwards. The count passed
// in must leave out the end marker, because GetDeclaration adds one.
class CD3D9VertexDeclaration : public CD3D9Unknown<IDirect3DVertexDeclaration9> {
 public:
  CD3D9VertexDeclaration(CD3D9Device* device, const D3DVERTEXELEMENT9* elements, UINT count);
  ~CD3D9VertexDeclaration() override;
  HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return m_elements; }

 private:
  CD3D9Device* m_device;
  std::vector<D3DVERTEXELEMENT9> m_elements;  // without the end marker
};
