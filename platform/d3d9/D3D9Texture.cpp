/*
 * Keeps the pixels of Direct3D textures and surfaces in OpenGL textures and lets the program reach
 * them through locks. A lock hands out a pointer into system memory, and the matching unlock
 * uploads that memory unless the lock was read-only. Ordinary textures keep this memory for life,
 * while render targets fill it by reading back from OpenGL at each lock. A surface is either a
 * view of one texture level, which borrows the texture's OpenGL name, or stands alone with storage
 * of its own. Objects that hold a device reference release it as the last step of their
 * destruction.
 */
#include "platform/d3d9/D3D9Texture.h"

#include <algorithm>
#include <cstring>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Format.h"

namespace {

// Returns 0 for an unknown format or when storage cannot be allocated; the Valid methods of the
// owners report that 0.
GLuint MakeGLTexture(D3DFORMAT format, UINT width, UINT height, UINT levels) {
  D3D9FormatInfo fi = D3D9Format::Info(format);
  if (!fi.known) return 0;
  GLuint t = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &t);
  // Clears errors left by earlier calls, so that the check after the allocation sees only its own.
  while (glGetError() != GL_NO_ERROR) {
  }
  // The storage is immutable: size, format and level count are fixed here, and later uploads
  // replace pixels only.
  glTextureStorage2D(t, (GLsizei)levels, fi.internalFormat, (GLsizei)width, (GLsizei)height);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &t);
    return 0;
  }
  // The highest level is an index, so a texture with one level gets 0.
  glTextureParameteri(t, GL_TEXTURE_MAX_LEVEL, (GLint)levels - 1);
  if (fi.swizzled) {
    glTextureParameteri(t, GL_TEXTURE_SWIZZLE_R, fi.swizzle[0]);
    glTextureParameteri(t, GL_TEXTURE_SWIZZLE_G, fi.swizzle[1]);
    glTextureParameteri(t, GL_TEXTURE_SWIZZLE_B, fi.swizzle[2]);
    glTextureParameteri(t, GL_TEXTURE_SWIZZLE_A, fi.swizzle[3]);
  }
  return t;
}

// Byte offset of a locked rectangle's first pixel (or block); false when the
// rectangle is empty or leaves the level.
bool LockOffset(D3DFORMAT format, UINT w, UINT h, const RECT* r, size_t* offset) {
  *offset = 0;
  // A null rectangle means the whole level, at offset 0.
  if (!r) return true;
  // Right and bottom are exclusive: on a 64 by 64 level, 0,0,64,64 passes and a right edge of 65
  // fails.
  if (r->left < 0 || r->top < 0 || r->right > (LONG)w || r->bottom > (LONG)h || r->left >= r->right ||
      r->top >= r->bottom)
    return false;
  D3D9FormatInfo fi = D3D9Format::Info(format);
  // Compressed formats are addressed in 4 by 4 blocks. Left 8, top 4 gives one pitch plus two
  // blocks; with 4 bytes per pixel and no compression the same corner gives four pitches plus 32
  // bytes.
  size_t pitch = D3D9Format::Pitch(format, w);
  *offset = fi.compressed ? (size_t)(r->top / 4) * pitch + (size_t)(r->left / 4) * fi.blockBytes
                          : (size_t)r->top * pitch + (size_t)r->left * fi.bytesPerPixel;
  return true;
}

// Counts levels down to 1 by 1, halving and rounding down, with each side stopping at 1: 8x2, 4x1,
// 2x1, 1x1 makes 4.
UINT FullChain(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

// Reads a level of a GL texture into top-down rows of the Direct3D layout.
bool ReadGL(GLuint tex, int level, D3DFORMAT format, UINT w, UINT h, uint8_t* out, size_t size) {
  D3D9FormatInfo fi = D3D9Format::Info(format);
  // The size is checked before OpenGL writes into the buffer. Compressed formats are refused,
  // because uploads store them as decoded pixels rather than blocks.
  if (!fi.known || fi.compressed || (size_t)w * h * fi.bytesPerPixel > size) return false;
  glGetTextureSubImage(tex, level, 0, 0, 0, (GLsizei)w, (GLsizei)h, 1, fi.format, fi.type, (GLsizei)size, out);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

// ---- CD3D9Texture ----

CD3D9Texture::CD3D9Texture(CD3D9Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool)
    : m_device(device), m_width(width), m_height(height), m_usage(usage), m_format(format), m_pool(pool) {
  m_device->AddRef();
  UINT full = FullChain(width, height);
  // Zero or too many levels become the full chain, so 256 by 256 gets 9. A render target asked for
  // with 0 gets a single level instead.
  m_levels = (levels == 0 || levels > full) ? full : levels;
  if (IsRenderTarget() && levels == 0) m_levels = 1;
  m_gl = MakeGLTexture(format, width, height, m_levels);
  // The system copies start zeroed. Render targets have none, and UploadLevel relies on m_data
  // being empty for them.
  if (!IsRenderTarget()) {
    m_data.resize(m_levels);
    for (UINT l = 0; l < m_levels; ++l) m_data[l].assign(D3D9Format::LevelSize(format, LevelWidth(l), LevelHeight(l)), 0);
  }
  m_lockFlags.assign(m_levels, 0);
  m_locked.assign(m_levels, false);
  if (m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultPoolResource(1);
}

CD3D9Texture::~CD3D9Texture() {
  if (m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultPoolResource(-1);
  if (m_gl) {
    // Deleting the texture needs the device's context, so it happens while the device reference is
    // still held.
    m_device->MakeCurrent();
    glDeleteTextures(1, &m_gl);
  }
  m_device->Release();
}

// The shift reaches 0 on the narrow side of long chains: width 16 at level 5 gives 0, raised to 1.
UINT CD3D9Texture::LevelWidth(UINT level) const { return std::max(1u, m_width >> level); }
UINT CD3D9Texture::LevelHeight(UINT level) const { return std::max(1u, m_height >> level); }

HRESULT CD3D9Texture::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_device;
  m_device->AddRef();
  return D3D_OK;
}

void CD3D9Texture::GenerateMipSubLevels() {
  if (m_levels <= 1) return;
  m_device->MakeCurrent();
  // The smaller levels are made in OpenGL; the system copies in m_data are not changed.
  glGenerateTextureMipmap(m_gl);
}

HRESULT CD3D9Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* d) {
  if (!d || Level >= m_levels) return D3DERR_INVALIDCALL;
  *d = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, LevelWidth(Level),
                       LevelHeight(Level)};
  return D3D_OK;
}

// Each call makes a new surface object, so two calls for one level return different pointers. The
// caller owns the one it gets.
HRESULT CD3D9Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** pp) {
  if (!pp || Level >= m_levels) return D3DERR_INVALIDCALL;
  *pp = new CD3D9Surface(this, Level);
  return D3D_OK;
}

HRESULT CD3D9Texture::LockRect(UINT Level, D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  // A level can be locked once at a time; a second lock fails until UnlockRect.
  if (!lr || Level >= m_levels || m_locked[Level]) return D3DERR_INVALIDCALL;
  UINT w = LevelWidth(Level), h = LevelHeight(Level);
  UINT pitch = D3D9Format::Pitch(m_format, w);
  uint8_t* base;
  if (IsRenderTarget()) {
    m_staging.assign(D3D9Format::LevelSize(m_format, w, h), 0);
    m_device->MakeCurrent();
    if (!ReadGL(m_gl, (int)Level, m_format, w, h, m_staging.data(), m_staging.size())) return D3DERR_INVALIDCALL;
    base = m_staging.data();
  } else {
    base = m_data[Level].data();
  }
  size_t offset = 0;
  // A bad rectangle is refused before the level is marked, so the failed call needs no unlock.
  if (!LockOffset(m_format, w, h, r, &offset)) return D3DERR_INVALIDCALL;
  lr->Pitch = (INT)pitch;
  lr->pBits = base + offset;
  m_locked[Level] = true;
  m_lockFlags[Level] = Flags;
  return D3D_OK;
}

HRESULT CD3D9Texture::UnlockRect(UINT Level) {
  if (Level >= m_levels || !m_locked[Level]) return D3DERR_INVALIDCALL;
  m_locked[Level] = false;
  if (m_lockFlags[Level] & D3DLOCK_READONLY) return D3D_OK;
  if (IsRenderTarget()) {
    D3D9FormatInfo fi = D3D9Format::Info(m_format);
    m_device->MakeCurrent();
    // Writes back the whole level, not just the locked rectangle. The staging memory began as a
    // full read-back, so pixels the program left alone return unchanged.
    glTextureSubImage2D(m_gl, (GLint)Level, 0, 0, (GLsizei)LevelWidth(Level), (GLsizei)LevelHeight(Level),
                        fi.format, fi.type, m_staging.data());
    return D3D_OK;
  }
  UploadLevel(Level);
  return D3D_OK;
}

void CD3D9Texture::UploadLevel(UINT level) {
  if (m_data.empty() || level >= m_levels) return;
  D3D9FormatInfo fi = D3D9Format::Info(m_format);
  UINT w = LevelWidth(level), h = LevelHeight(level);
  m_device->MakeCurrent();
  // Blocks are decoded to 4 bytes per pixel before the upload, 16384 bytes for a 64 by 64 level.
  // If decoding fails, the OpenGL level keeps its old pixels.
  if (fi.compressed) {
    std::vector<uint8_t> px((size_t)w * h * 4);
    if (!D3D9Format::DecodeDXT(m_format, m_data[level].data(), m_data[level].size(), w, h, px.data())) return;
    glTextureSubImage2D(m_gl, (GLint)level, 0, 0, (GLsizei)w, (GLsizei)h, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
  } else {
    glTextureSubImage2D(m_gl, (GLint)level, 0, 0, (GLsizei)w, (GLsizei)h, fi.format, fi.type,
                        m_data[level].data());
  }
}

// ---- CD3D9Surface ----

CD3D9Surface::CD3D9Surface(CD3D9Texture* texture, UINT level)
    : m_device(nullptr), m_kind(TextureLevel), m_texture(texture), m_level(level),
      m_width(texture->LevelWidth(level)), m_height(texture->LevelHeight(level)), m_format(texture->Format()),
      m_pool(D3DPOOL_MANAGED), m_holdsDevice(false) {
  // Keeps the texture alive while the surface exists. m_device stays null for this kind, so the
  // device is reached through Owner.
  m_texture->AddRef();
}

CD3D9Surface::CD3D9Surface(CD3D9Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                           bool holdsDevice)
    : m_device(device), m_kind(kind), m_width(width), m_height(height), m_format(format), m_pool(pool),
      m_holdsDevice(holdsDevice) {
  // Without holdsDevice the surface neither keeps the device alive nor enters the default-pool
  // count.
  if (m_holdsDevice) m_device->AddRef();
  if (kind == Plain) {
    m_data.assign(D3D9Format::LevelSize(format, width, height), 0);
  } else {
    m_device->MakeCurrent();
    m_gl = MakeGLTexture(format, width, height, 1);
    if (m_holdsDevice && m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultPoolResource(1);
  }
}

CD3D9Surface::~CD3D9Surface() {
  if (m_texture) {
    m_texture->Release();
    // A texture level owns no OpenGL name and has no device pointer, so the steps below must not
    // run for it.
    return;
  }
  if (m_holdsDevice && m_kind != Plain && m_pool == D3DPOOL_DEFAULT) m_device->AddDefaultPoolResource(-1);
  // Must come before the device is released, since Orphan calls into it.
  Orphan();
  if (m_holdsDevice) m_device->Release();
}

void CD3D9Surface::Orphan() {
  if (m_gl) {
    m_device->MakeCurrent();
    glDeleteTextures(1, &m_gl);
    // Zeroing the name makes a later call, such as the destructor's after device teardown, do
    // nothing.
    m_gl = 0;
  }
}

bool CD3D9Surface::Valid() const { return m_texture || m_kind == Plain || m_gl != 0; }

unsigned CD3D9Surface::GLName() const { return m_texture ? m_texture->GLName() : m_gl; }

HRESULT CD3D9Surface::GetDevice(IDirect3DDevice9** pp) {
  if (m_texture) return m_texture->GetDevice(pp);
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_device;
  m_device->AddRef();
  return D3D_OK;
}

HRESULT CD3D9Surface::GetDesc(D3DSURFACE_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  if (m_texture) return m_texture->GetLevelDesc(m_level, d);
  DWORD usage = m_kind == RenderTarget ? D3DUSAGE_RENDERTARGET : m_kind == DepthStencil ? D3DUSAGE_DEPTHSTENCIL : 0;
  *d = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_width, m_height};
  return D3D_OK;
}

CD3D9Device* CD3D9Surface::Owner() const { return m_texture ? m_texture->Owner() : m_device; }

bool CD3D9Surface::ReadPixels(uint8_t* out, size_t size) {
  GLuint gl = GLName();
  // Plain surfaces have no OpenGL texture, so reading them this way fails.
  if (!gl) return false;
  Owner()->MakeCurrent();
  return ReadGL(gl, GLLevel(), m_format, m_width, m_height, out, size);
}

HRESULT CD3D9Surface::LockRect(D3DLOCKED_RECT* lr, const RECT* r, DWORD Flags) {
  // Levels of ordinary textures share the texture's memory and lock mark, so a lock through either
  // object blocks the other. Levels of render-target textures use the surface's own buffer and
  // mark below.
  if (m_texture && !m_texture->IsRenderTarget()) return m_texture->LockRect(m_level, lr, r, Flags);
  if (!lr || m_locked || m_kind == DepthStencil) return D3DERR_INVALIDCALL;
  // A plain surface's m_data is its real storage and is handed out directly; other kinds need the
  // current pixels first.
  if (m_kind != Plain) {
    m_data.assign(D3D9Format::LevelSize(m_format, m_width, m_height), 0);
    if (!ReadPixels(m_data.data(), m_data.size())) return D3DERR_INVALIDCALL;
  }
  UINT pitch = D3D9Format::Pitch(m_format, m_width);
  size_t offset = 0;
  if (!LockOffset(m_format, m_width, m_height, r, &offset)) return D3DERR_INVALIDCALL;
  lr->Pitch = (INT)pitch;
  lr->pBits = m_data.data() + offset;
  m_locked = true;
  m_lockFlags = Flags;
  return D3D_OK;
}

HRESULT CD3D9Surface::UnlockRect() {
  if (m_texture && !m_texture->IsRenderTarget()) return m_texture->UnlockRect(m_level);
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  if (m_kind != Plain && !(m_lockFlags & D3DLOCK_READONLY)) {
    D3D9FormatInfo fi = D3D9Format::Info(m_format);
    Owner()->MakeCurrent();
    glTextureSubImage2D(GLName(), GLLevel(), 0, 0, (GLsizei)m_width, (GLsizei)m_height, fi.format, fi.type,
                        m_data.data());
  }
  // The read-back copy is dropped, as the next lock reads again. A plain surface must keep its
  // bytes, having no other storage.
  if (m_kind != Plain) m_data.clear();
  return D3D_OK;
}
