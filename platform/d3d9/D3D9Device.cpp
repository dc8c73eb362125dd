/*
 * Carries out Direct3D 9 device calls with OpenGL 4.5 on an SDL window. State setters mostly store
 * a value in m_state and raise a dirty flag; PrepareDraw later turns the flagged parts into OpenGL
 * state, picks a shader program and binds the vertex data before the draw call itself. While a
 * state block is being recorded, the recordable setters mark a mask instead, and draws are
 * refused. Pictures are drawn into a framebuffer object over the current render target, and
 * Present copies the back buffer to the window. Create has to succeed before anything that touches
 * OpenGL, and work held back through the pending-work hook is run before draws, clears, target
 * changes and Present.
 */
#include "platform/d3d9/D3D9Device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

// Must stand before the include: glcorearb.h declares the OpenGL functions as linkable prototypes
// only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/D3D9Buffer.h"
#include "platform/d3d9/D3D9FixedFunction.h"
#include "platform/d3d9/D3D9Format.h"
#include "platform/d3d9/D3D9Object.h"
#include "platform/d3d9/D3D9ShaderCode.h"
#include "platform/d3d9/D3D9Texture.h"

namespace {

// MakeCurrent compares against this to skip needless SDL calls. It is reset when its device goes
// away, so that a later device at the same address is not taken for current.
CD3D9Device* g_current = nullptr;  // the device whose context is current
// 8 MiB, the starting size of each of the two streaming buffers. StreamUpload grows a buffer when
// a single upload does not fit.
constexpr size_t kStreamSize = 8u << 20;
// Taken off the half-pixel shift in UpdateDeviceUniforms.
constexpr float kEdgeNudge = 1.0f / 256.0f;  // pixels
constexpr float kMaxPointSize = 64.0f;         // as the device caps report

// Direct3D passes float render states as the bits of a DWORD, so 1.0f travels as 0x3F800000.
// Copying the bytes keeps within the aliasing rules, which a pointer cast would break.
DWORD FloatBits(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}
float BitsFloat(DWORD d) {
  float f;
  memcpy(&f, &d, 4);
  return f;
}

void Identity(D3DMATRIX* m) {
  memset(m, 0, sizeof *m);
  m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
}

// The src flag tells which side of the blend the factor is for. It matters for the two BOTH modes
// and for unknown values: those give ONE for the source and ZERO for the destination, which under
// addition simply writes the source colour.
GLenum BlendFactor(DWORD b, bool src) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA: return src ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA: return src ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    // The constant colour is the one ApplyRenderStates loads from D3DRS_BLENDFACTOR with
    // glBlendColor.
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return src ? GL_ONE : GL_ZERO;
  }
}

GLenum BlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Both APIs list the eight comparisons in the same order, Direct3D from 1 and OpenGL from
// GL_NEVER. D3DCMP_LESSEQUAL is 4, so it becomes GL_NEVER + 3, which is GL_LEQUAL. Zero and values
// above 8 let everything pass.
GLenum CompareFunc(DWORD f) { return (f >= 1 && f <= 8) ? GL_NEVER + (f - 1) : GL_ALWAYS; }

// The names cross over: Direct3D's INCR and DECR wrap around, while OpenGL's GL_INCR and GL_DECR
// clamp and so match the SAT forms.
GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Wrapping is the default branch, so it also serves values that are not known.
GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Turns a primitive count into the vertex count OpenGL wants. Ten triangles need 30 vertices as a
// list but 12 as a strip or fan. An unknown type returns false and leaves both outputs unset, so
// callers must not read them then.
bool Primitive(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, UINT* vertices) {
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS; *vertices = count; return true;
    case D3DPT_LINELIST: *mode = GL_LINES; *vertices = count * 2; return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = count + 1; return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = count * 3; return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = count + 2; return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = count + 2; return true;
    default: return false;
  }
}

// Lists, strips and fans of triangles fall into one class, as do both kinds of line, so switching
// between them does not call for another program.
D3D9PrimClass PrimClass(GLenum mode) {
  if (mode == GL_POINTS) return kPrimPoints;
  if (mode == GL_LINES || mode == GL_LINE_STRIP) return kPrimLines;
  return kPrimTriangles;
}

// Points are POINTSIZE pixels wide (scaling off), held within POINTSIZE_MIN
// and POINTSIZE_MAX and the device's largest point.
float PointSize(const DWORD* rs) {
  float size = BitsFloat(rs[D3DRS_POINTSIZE]);
  // The minimum is applied before the maximum, so the maximum wins if the two conflict: size 4
  // with minimum 32 and maximum 16 goes to 32 and then to 16.
  size = std::max(size, BitsFloat(rs[D3DRS_POINTSIZE_MIN]));
  size = std::min(size, BitsFloat(rs[D3DRS_POINTSIZE_MAX]));
  size = std::min(size, kMaxPointSize);
  return size >= 1.0f ? size : 1.0f;  // also catches NaN
}

// One vertex attribute in the terms glVertexArrayAttribFormat takes. The size is a component count
// or GL_BGRA, the offset counts from the start of the vertex, and the stream doubles as the vertex
// buffer binding index.
struct Attrib {
  int location;
  GLint size;
  GLenum type;
  GLboolean normalized;
  UINT offset;
  UINT stream;
};

// Attributes of a flexible vertex format, and its stride.
UINT FvfLayout(DWORD fvf, std::vector<Attrib>* out, D3D9VertexInputs* in) {
  // A vertex format names no offsets; the fields follow one another in Direct3D's fixed order, so
  // each field present moves this on. Position, diffuse and one two-float texture set land at 0,
  // 12 and 16, with a stride of 24. The blocks below must keep that order.
  UINT off = 0;
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  if (pos == D3DFVF_XYZRHW || pos == D3DFVF_XYZW) {
    out->push_back({D3D9ShaderCode::kPosition, 4, GL_FLOAT, GL_FALSE, off, 0});
    off += 16;
    // Pre-transformed vertices. UpdateDeviceUniforms passes the flag on to the shaders.
    in->rhw = pos == D3DFVF_XYZRHW;
    in->xyzw = pos == D3DFVF_XYZW;
  } else if (pos) {
    out->push_back({D3D9ShaderCode::kPosition, 3, GL_FLOAT, GL_FALSE, off, 0});
    off += 12;
    if (pos >= D3DFVF_XYZB1 && pos <= D3DFVF_XYZB5) {
      // The blend formats step by two from D3DFVF_XYZB1, so D3DFVF_XYZB3 gives (10 - 6) / 2 + 1 =
      // 3 floats. An attribute holds at most four, but all of them are counted in the offset: with
      // five, four are read and 20 bytes are passed over.
      UINT betas = (pos - D3DFVF_XYZB1) / 2 + 1;
      out->push_back({D3D9ShaderCode::kBlendWeight, (GLint)std::min(betas, 4u), GL_FLOAT, GL_FALSE, off, 0});
      off += betas * 4;
    }
  }
  if (fvf & D3DFVF_NORMAL) {
    out->push_back({D3D9ShaderCode::kNormal, 3, GL_FLOAT, GL_FALSE, off, 0});
    off += 12;
    in->normal = true;
  }
  // No attribute is made for the point size, but its four bytes still have to be skipped or every
  // later field would be read from the wrong place.
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA puts the channels in order for
    // the shader, and OpenGL accepts it only with normalised values.
    out->push_back({D3D9ShaderCode::kColor0, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off, 0});
    off += 4;
    in->diffuse = true;
  }
  if (fvf & D3DFVF_SPECULAR) {
    out->push_back({D3D9ShaderCode::kColor1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off, 0});
    off += 4;
    in->specular = true;
  }
  // Held to eight, the same limit DeclLayout sets on texture coordinate indexes.
  UINT tex = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  in->texCount = (uint8_t)tex;
  for (UINT i = 0; i < tex; ++i) {
    static const int kSizes[4] = {2, 3, 4, 1};
    // Each set has a two-bit size code from bit 16 up, and the codes are not in order of size: 0
    // means two floats, 1 three, 2 four and 3 one. Set 1 is therefore read from bits 18 and 19.
    int n = kSizes[(fvf >> (16 + 2 * i)) & 3];
    in->texSize[i] = (uint8_t)n;
    out->push_back({D3D9ShaderCode::kTexCoord0 + (int)i, n, GL_FLOAT, GL_FALSE, off, 0});
    off += n * 4;
  }
  // PrepareDraw ignores this stride and uses the one given with the stream or the draw call.
  return off;
}

// The counterpart of FvfLayout for explicit declarations. Elements bring their own offset and
// stream, so an element that is left out does not disturb the others. Both functions fill the same
// two outputs, which lets PrepareDraw treat them alike.
void DeclLayout(const std::vector<D3DVERTEXELEMENT9>& els, std::vector<Attrib>* out, D3D9VertexInputs* in) {
  for (const auto& e : els) {
    if (e.Stream >= D3D9_MAX_STREAMS) continue;
    // Four plain floats are the starting point; the cases below change only what differs.
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean norm = GL_FALSE;
    switch (e.Type) {
      case D3DDECLTYPE_FLOAT1: size = 1; break;
      case D3DDECLTYPE_FLOAT2: size = 2; break;
      case D3DDECLTYPE_FLOAT3: size = 3; break;
      case D3DDECLTYPE_FLOAT4: size = 4; break;
      case D3DDECLTYPE_D3DCOLOR: size = GL_BGRA; type = GL_UNSIGNED_BYTE; norm = GL_TRUE; break;
      // Not normalised, so a byte of 200 reaches the shader as 200.0. The UBYTE4N form below gives
      // 200 / 255 instead.
      case D3DDECLTYPE_UBYTE4: type = GL_UNSIGNED_BYTE; break;
      case D3DDECLTYPE_UBYTE4N: type = GL_UNSIGNED_BYTE; norm = GL_TRUE; break;
      case D3DDECLTYPE_SHORT2: size = 2; type = GL_SHORT; break;
      case D3DDECLTYPE_SHORT4: type = GL_SHORT; break;
      case D3DDECLTYPE_SHORT2N: size = 2; type = GL_SHORT; norm = GL_TRUE; break;
      case D3DDECLTYPE_SHORT4N: type = GL_SHORT; norm = GL_TRUE; break;
      case D3DDECLTYPE_USHORT2N: size = 2; type = GL_UNSIGNED_SHORT; norm = GL_TRUE; break;
      case D3DDECLTYPE_USHORT4N: type = GL_UNSIGNED_SHORT; norm = GL_TRUE; break;
      // The packed 10-10-10-2 types keep the size of 4 set above, since OpenGL rejects them with
      // two or three components.
      case D3DDECLTYPE_UDEC3: type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
      case D3DDECLTYPE_DEC3N: type = GL_INT_2_10_10_10_REV; norm = GL_TRUE; break;
      case D3DDECLTYPE_FLOAT16_2: size = 2; type = GL_HALF_FLOAT; break;
      case D3DDECLTYPE_FLOAT16_4: type = GL_HALF_FLOAT; break;
      // This continues the loop over the elements, not the switch: an element of unknown type is
      // dropped before it can set any input flag.
      default: continue;
    }
    // Stays -1 for a usage or index the shaders have no input for, and such an element gets no
    // attribute.
    int loc = -1;
    switch (e.Usage) {
      case D3DDECLUSAGE_POSITION:
        if (e.UsageIndex == 0) loc = D3D9ShaderCode::kPosition;
        break;
      case D3DDECLUSAGE_POSITIONT:
        loc = D3D9ShaderCode::kPosition;
        in->rhw = true;
        break;
      case D3DDECLUSAGE_BLENDWEIGHT: loc = D3D9ShaderCode::kBlendWeight; break;
      case D3DDECLUSAGE_NORMAL:
        if (e.UsageIndex == 0) {
          loc = D3D9ShaderCode::kNormal;
          in->normal = true;
        }
        break;
      case D3DDECLUSAGE_COLOR:
        if (e.UsageIndex == 0) {
          loc = D3D9ShaderCode::kColor0;
          in->diffuse = true;
        } else if (e.UsageIndex == 1) {
          loc = D3D9ShaderCode::kColor1;
          in->specular = true;
        }
        break;
      case D3DDECLUSAGE_TEXCOORD:
        if (e.UsageIndex < 8) {
          loc = D3D9ShaderCode::kTexCoord0 + e.UsageIndex;
          // Highest index plus one, not the number of sets. A declaration with only TEXCOORD3
          // yields 4, and the gaps are filled in after the loop.
          in->texCount = (uint8_t)std::max<int>(in->texCount, e.UsageIndex + 1);
          // GL_BGRA is an enum value rather than a count, so it has to be put back to its four
          // components here.
          in->texSize[e.UsageIndex] = (uint8_t)(size == GL_BGRA ? 4 : size);
        }
        break;
      case D3DDECLUSAGE_TANGENT: loc = D3D9ShaderCode::kTangent; break;
      case D3DDECLUSAGE_BINORMAL: loc = D3D9ShaderCode::kBinormal; break;
      default: break;
    }
    if (loc >= 0) out->push_back({loc, size, type, norm, e.Offset, e.Stream});
  }
  // Sets below the highest that were not declared still need a size, and get two components. The
  // test for zero relies on the caller passing freshly constructed inputs, as PrepareDraw does.
  for (int i = 0; i < in->texCount; ++i)
    if (!in->texSize[i]) in->texSize[i] = 2;
}

}  // namespace

// Gives null for a null pointer or a device of another class, and callers test for that.
CD3D9Device* D3D9DeviceFrom(IDirect3DDevice9* device) { return dynamic_cast<CD3D9Device*>(device); }

// Only stores its arguments and takes a reference on the Direct3D object, which the destructor
// gives back. There is no context yet, so nothing here may call OpenGL.
CD3D9Device::CD3D9Device(IDirect3D9* d3d, UINT adapter, HWND focus, DWORD behaviour)
    : m_d3d(d3d), m_adapter(adapter), m_focus(focus), m_behaviour(behaviour) {
  m_d3d->AddRef();
  for (bool& b : m_samplerDirty) b = true;
}

// If Create never got a context there is nothing but the Direct3D reference to drop. Otherwise the
// context is made current first and deleted last, because everything in between may free OpenGL
// objects that belong to it.
CD3D9Device::~CD3D9Device() {
  if (m_context) {
    MakeCurrent();
    // Any of these may be the last reference to a resource, so they have to go while the context
    // still exists.
    for (auto& t : m_state.textures) SAFE_RELEASE(t);
    for (auto& s : m_state.streams) SAFE_RELEASE(s.buffer);
    SAFE_RELEASE(m_state.indices);
    SAFE_RELEASE(m_state.decl);
    DestroySwapBuffers();
    m_fixed.reset();
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteSamplers(D3D9_MAX_SAMPLERS, m_samplers);
    GLuint bufs[4] = {m_stream[0], m_stream[1], m_deviceUbo, m_fixedUbo};
    glDeleteBuffers(4, bufs);
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (g_current == this) g_current = nullptr;
  }
  m_d3d->Release();
}

// The shortcut holds only as long as the current context is changed together with g_current. Code
// that calls SDL_GL_MakeCurrent for another context on its own must reset g_current.
void CD3D9Device::MakeCurrent() {
  if (g_current == this) return;
  SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
  g_current = this;
}

// Builds the context, then the OpenGL settings and objects that last as long as the device, then
// the swap buffers and the default state. After a failure past the context step, what was made so
// far stays in the members for the destructor to free.
HRESULT CD3D9Device::Create(SDL_Window* window, D3DPRESENT_PARAMETERS* pp) {
  m_window = window;
  // These attributes count only for contexts created after they are set.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext ctx = SDL_GL_CreateContext(window);
  if (!ctx) {
    fprintf(stderr, "Vorla: no OpenGL 4.5 context: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  m_context = ctx;
  // SDL_GL_CreateContext has already switched the current context, perhaps away from another
  // device that g_current still names. Clearing it makes the MakeCurrent below do its work.
  g_current = nullptr;
  MakeCurrent();
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Checks the version actually obtained: 4.6 gives 46 and passes, 4.4 gives 44 and is refused.
  if (major * 10 + minor < 45) return D3DERR_NOTAVAILABLE;
  SDL_GL_SetSwapInterval(pp->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  // Direct3D's window origin (top left) and depth range (0..1).
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // Rows of pixels are packed without padding. With OpenGL's default of 4, a row of three 16-bit
  // pixels would be taken as 8 bytes instead of 6.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Direct3D takes flat-shaded colours from the first vertex of a primitive, OpenGL by default
  // from the last.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Sprite coordinates start at the top row, which is OpenGL's lowest here.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  glCreateFramebuffers(1, &m_fbo);
  glCreateVertexArrays(1, &m_vao);
  // Bound once for the life of the context. The other functions edit it by name and the draw calls
  // rely on it still being bound.
  glBindVertexArray(m_vao);
  glCreateSamplers(D3D9_MAX_SAMPLERS, m_samplers);
  // Sampler i stays on texture unit i, so ApplySampler only has to change parameters.
  for (GLuint i = 0; i < D3D9_MAX_SAMPLERS; ++i) glBindSampler(i, m_samplers[i]);
  glCreateBuffers(2, m_stream);
  // Buffer 0 takes vertices and buffer 1 indexes from the draws that read user memory.
  for (int r = 0; r < 2; ++r) {
    m_streamSize[r] = kStreamSize;
    glNamedBufferData(m_stream[r], (GLsizeiptr)kStreamSize, nullptr, GL_STREAM_DRAW);
  }
  glCreateBuffers(1, &m_deviceUbo);
  // 160 bytes, the ten rows of four floats that UpdateDeviceUniforms writes. The two sizes must
  // change together.
  glNamedBufferData(m_deviceUbo, 10 * 16, nullptr, GL_DYNAMIC_DRAW);
  glCreateBuffers(1, &m_fixedUbo);
  glNamedBufferData(m_fixedUbo, sizeof(D3D9FixedUniforms), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, D3D9ShaderCode::kDeviceBinding, m_deviceUbo);
  glBindBufferBase(GL_UNIFORM_BUFFER, D3D9ShaderCode::kFixedBinding, m_fixedUbo);
  m_fixed = std::make_unique<CD3D9FixedFunction>();
  // CreateSwapBuffers works on m_pp and fills in what was left at zero; the result is copied back
  // below so that the caller sees the size and format in use.
  m_pp = *pp;
  HRESULT hr = CreateSwapBuffers();
  if (FAILED(hr)) return hr;
  *pp = m_pp;
  // Must follow CreateSwapBuffers, since the default viewport and scissor rectangle are taken from
  // the completed back buffer size.
  SetDefaultState();
  return D3D_OK;
}

// Shared by Create and Reset. Completes m_pp, makes the back buffer and, if asked for, a depth
// buffer, and sets them as the current targets. On an error, surfaces already made stay in their
// members for DestroySwapBuffers.
HRESULT CD3D9Device::CreateSwapBuffers() {
  if (m_pp.BackBufferWidth == 0 || m_pp.BackBufferHeight == 0) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    // Width and height are filled in separately, so a caller may leave just one at zero. The floor
    // of 1 covers a window with no drawable area.
    if (m_pp.BackBufferWidth == 0) m_pp.BackBufferWidth = (UINT)std::max(w, 1);
    if (m_pp.BackBufferHeight == 0) m_pp.BackBufferHeight = (UINT)std::max(h, 1);
  }
  if (m_pp.BackBufferFormat == D3DFMT_UNKNOWN) m_pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (m_pp.BackBufferFormat != D3DFMT_X8R8G8B8 && m_pp.BackBufferFormat != D3DFMT_A8R8G8B8)
    return D3DERR_INVALIDCALL;
  if (m_pp.BackBufferCount == 0) m_pp.BackBufferCount = 1;
  m_backBuffer = new CD3D9Surface(this, CD3D9Surface::RenderTarget, m_pp.BackBufferWidth, m_pp.BackBufferHeight,
                                  m_pp.BackBufferFormat, D3DPOOL_DEFAULT, false);
  if (!m_backBuffer->Valid()) return D3DERR_OUTOFVIDEOMEMORY;
  if (m_pp.EnableAutoDepthStencil) {
    D3DFORMAT df = m_pp.AutoDepthStencilFormat;
    if (!D3D9Format::Info(df).depth) return D3DERR_INVALIDCALL;
    m_autoDepth = new CD3D9Surface(this, CD3D9Surface::DepthStencil, m_pp.BackBufferWidth, m_pp.BackBufferHeight,
                                   df, D3DPOOL_DEFAULT, false);
    if (!m_autoDepth->Valid()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  m_renderTarget = m_backBuffer;
  // The back buffer now has two owners, m_backBuffer and m_renderTarget, and each needs its own
  // reference because DestroySwapBuffers releases both. The depth buffer is handled the same way.
  m_renderTarget->AddRef();
  m_depthStencil = m_autoDepth;
  if (m_depthStencil) m_depthStencil->AddRef();
  m_fbDirty = true;
  return D3D_OK;
}

// Lets go of the current targets and then of the device's own surfaces. Null members are skipped,
// which makes it usable after a CreateSwapBuffers that stopped halfway.
void CD3D9Device::DestroySwapBuffers() {
  for (CD3D9Surface** s : {&m_renderTarget, &m_depthStencil, &m_backBuffer, &m_autoDepth}) {
    if (!*s) continue;
    // If the back buffer is still the render target it passes here twice, once for each reference
    // held. A render target created by the application is only released.
    if (*s == m_backBuffer || *s == m_autoDepth) (*s)->Orphan();
    (*s)->Release();
    *s = nullptr;
  }
}

// Puts m_state back to the Direct3D defaults, dropping the references it holds. It reads m_pp for
// the depth setting and the sizes, so m_pp has to be complete before the call.
void CD3D9Device::SetDefaultState() {
  D3D9State& s = m_state;
  for (auto& t : s.textures) SAFE_RELEASE(t);
  for (auto& st : s.streams) {
    SAFE_RELEASE(st.buffer);
    st = D3D9StreamSlot{};
  }
  SAFE_RELEASE(s.indices);
  SAFE_RELEASE(s.decl);
  // Zero is the default for the states not listed below, among them blending, alpha test, fog and
  // stencil.
  memset(s.rs, 0, sizeof s.rs);
  s.rs[D3DRS_ZENABLE] = m_pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  s.rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  s.rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  s.rs[D3DRS_ZWRITEENABLE] = TRUE;
  s.rs[D3DRS_LASTPIXEL] = TRUE;
  s.rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  s.rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  s.rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  s.rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  s.rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Float-valued states are stored as bits, and a plain 1 here would be read back as a tiny
  // number.
  s.rs[D3DRS_FOGEND] = FloatBits(1.0f);
  s.rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  s.rs[D3DRS_STENCILFAIL] = s.rs[D3DRS_STENCILZFAIL] = s.rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  s.rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  s.rs[D3DRS_STENCILMASK] = s.rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  s.rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  s.rs[D3DRS_CLIPPING] = TRUE;
  s.rs[D3DRS_LIGHTING] = TRUE;
  s.rs[D3DRS_COLORVERTEX] = TRUE;
  s.rs[D3DRS_LOCALVIEWER] = TRUE;
  s.rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  s.rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  s.rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  s.rs[D3DRS_POINTSIZE_MIN] = FloatBits(1.0f);
  s.rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  s.rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  s.rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  s.rs[D3DRS_COLORWRITEENABLE] = 0xF;
  s.rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  s.rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
  s.rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  s.rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  s.rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  for (DWORD i = 0; i < D3D9_MAX_STAGES; ++i) {
    DWORD* t = s.tss[i];
    memset(t, 0, sizeof s.tss[i]);
    // Stage 0 multiplies the texture with the incoming colour and the later stages are off, so a
    // single texture works with no stage set up.
    t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number.
    t[D3DTSS_TEXCOORDINDEX] = i;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (DWORD i = 0; i < D3D9_MAX_SAMPLERS; ++i) {
    DWORD* p = s.samp[i];
    memset(p, 0, sizeof s.samp[i]);
    p[D3DSAMP_ADDRESSU] = p[D3DSAMP_ADDRESSV] = p[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    p[D3DSAMP_MAGFILTER] = p[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    p[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    p[D3DSAMP_MAXANISOTROPY] = 1;
    m_samplerDirty[i] = true;
  }
  Identity(&s.view);
  Identity(&s.proj);
  Identity(&s.world);
  for (auto& m : s.tex) Identity(&m);
  memset(&s.material, 0, sizeof s.material);
  s.lights.clear();
  memset(s.clip, 0, sizeof s.clip);
  s.viewport = D3DVIEWPORT9{0, 0, m_pp.BackBufferWidth, m_pp.BackBufferHeight, 0.0f, 1.0f};
  s.scissor = RECT{0, 0, (LONG)m_pp.BackBufferWidth, (LONG)m_pp.BackBufferHeight};
  s.fvf = 0;
  m_rsDirty = m_texturesDirty = m_layoutDirty = m_fixedDirty = m_deviceUniformsDirty = m_fbDirty = true;
  m_programOverride = 0;
}

// Takes the new reference before dropping the old one, so an object that lives only through the
// old one is not destroyed midway. Setting the same object again leaves the counts alone, and
// either side may be null.
template <class T>
void CD3D9Device::Swap(T*& slot, T* value) {
  if (slot == value) return;
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// m_lost is raised when Reset cannot build the swap buffers and cleared by a Reset that succeeds.
HRESULT CD3D9Device::TestCooperativeLevel() { return m_lost ? D3DERR_DEVICENOTRESET : D3D_OK; }

// A fixed 512 MiB, whatever the graphics card holds.
UINT CD3D9Device::GetAvailableTextureMem() { return 512u << 20; }

HRESULT CD3D9Device::GetDirect3D(IDirect3D9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_d3d;
  m_d3d->AddRef();
  return D3D_OK;
}

HRESULT CD3D9Device::GetDeviceCaps(D3DCAPS9* pCaps) {
  if (!pCaps) return D3DERR_INVALIDCALL;
  CD3D9Object::FillCaps(m_adapter, pCaps);
  return D3D_OK;
}

HRESULT CD3D9Device::GetDisplayMode(UINT, D3DDISPLAYMODE* pMode) {
  return m_d3d->GetAdapterDisplayMode(m_adapter, pMode);
}

HRESULT CD3D9Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  if (!p) return D3DERR_INVALIDCALL;
  *p = D3DDEVICE_CREATION_PARAMETERS{m_adapter, D3DDEVTYPE_HAL, m_focus, m_behaviour};
  return D3D_OK;
}

// Only A8R8G8B8 surfaces are taken, as that is the layout SDL_PIXELFORMAT_ARGB8888 describes.
HRESULT CD3D9Device::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) {
  auto* s = dynamic_cast<CD3D9Surface*>(pCursorBitmap);
  if (!s || s->Format() != D3DFMT_A8R8G8B8) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT lr;
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  SDL_Surface* img = SDL_CreateRGBSurfaceWithFormatFrom(lr.pBits, (int)s->Width(), (int)s->Height(), 32, lr.Pitch,
                                                        SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor* c = img ? SDL_CreateColorCursor(img, (int)XHotSpot, (int)YHotSpot) : nullptr;
  if (img) SDL_FreeSurface(img);
  // The SDL surface points straight at the locked pixels instead of holding a copy, so the lock is
  // kept until the cursor is made and that surface is freed.
  s->UnlockRect();
  if (c) SDL_SetCursor(c);  // SDL keeps the cursor for the process
  return D3D_OK;
}

void CD3D9Device::SetCursorPosition(int X, int Y, DWORD) {
  // Moves the pointer only if it is already over this window, so a game in the background does not
  // pull it away.
  if (SDL_GetMouseFocus() == m_window) SDL_WarpMouseInWindow(m_window, X, Y);
}

// Returns whether the cursor was visible before the call, which is why the state is queried first.
BOOL CD3D9Device::ShowCursor(BOOL bShow) {
  int was = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
  return was == SDL_ENABLE;
}

// The checks come before anything is torn down, so a refused reset leaves the swap buffers and the
// state in place. Past them, the old buffers go first and the new ones are built from the new
// parameters.
HRESULT CD3D9Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  // Held-back work may hold state blocks, which would block the reset.
  RunPendingWork();
  // As Direct3D: every default-pool resource must be released first.
  if (m_defaultPoolResources > 0) return D3DERR_INVALIDCALL;
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  MakeCurrent();
  // A recording that was still open is abandoned.
  m_isRecording = false;
  DestroySwapBuffers();
  m_pp = *pp;
  HRESULT hr = CreateSwapBuffers();
  if (FAILED(hr)) {
    // The old buffers are gone and the new ones are not complete, so the device counts as lost:
    // Present fails until another Reset succeeds.
    m_lost = true;
    return hr;
  }
  *pp = m_pp;
  SDL_GL_SetSwapInterval(pp->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  SetDefaultState();
  m_inScene = false;
  m_lost = false;
  return D3D_OK;
}

// Stretches the whole back buffer over the window and swaps. The rectangles, window and region of
// the Direct3D call are ignored. Pending work goes first so that it is still part of this picture.
HRESULT CD3D9Device::Present(const RECT*, const RECT*, HWND, const void*) {
  if (m_lost) return D3DERR_DEVICELOST;
  RunPendingWork();
  MakeCurrent();
  GLuint read = 0;
  // A framebuffer object just for reading: m_fbo follows the current render target, which need not
  // be the back buffer.
  glCreateFramebuffers(1, &read);
  glNamedFramebufferTexture(read, GL_COLOR_ATTACHMENT0, m_backBuffer->GLName(), 0);
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(m_window, &dw, &dh);
  if (dw != m_windowWidth || dh != m_windowHeight) {
    // The window's own buffers follow a new size only when the context is
    // made current on it afresh (software GL keeps the old ones otherwise,
    // and the picture lands shifted and cut). SDL skips a repeated call.
    m_windowWidth = dw;
    m_windowHeight = dh;
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, dw, dh);
    // The window's framebuffer was bound just above, so the next draw or clear has to bind m_fbo
    // again.
    m_fbDirty = true;
  }
  int sw = (int)m_backBuffer->Width(), sh = (int)m_backBuffer->Height();
  // A scissor rectangle left from drawing would cut the copy, as blits obey the scissor test.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Row 0 of the back buffer is the top of the picture; the window's row 0 is its bottom.
  glBlitNamedFramebuffer(read, 0, 0, 0, sw, sh, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                         (sw == dw && sh == dh) ? GL_NEAREST : GL_LINEAR);
  glDeleteFramebuffers(1, &read);
  SDL_GL_SwapWindow(m_window);
  // The scissor test and colour mask no longer match the render states, so the next draw applies
  // them all again.
  m_rsDirty = true;
  return D3D_OK;
}

// There is one swap chain with one back buffer that can be fetched, whatever count was asked for.
// The caller owns the added reference.
HRESULT CD3D9Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** pp) {
  if (!pp || iSwapChain != 0 || iBackBuffer != 0 || !m_backBuffer) return D3DERR_INVALIDCALL;
  *pp = m_backBuffer;
  m_backBuffer->AddRef();
  return D3D_OK;
}

// The creation calls share a pattern: check the arguments, make the context current, build the
// object, then ask Valid(). A constructor returns no error code, so an object that failed is
// released again and reported as out of video memory.
HRESULT CD3D9Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                   D3DPOOL Pool, IDirect3DTexture9** pp, HANDLE*) {
  if (!pp || Width == 0 || Height == 0 || Width > 8192 || Height > 8192) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  D3D9FormatInfo fi = D3D9Format::Info(Format);
  if (!fi.known || fi.depth) return D3DERR_INVALIDCALL;
  // As in Direct3D, render targets exist only in the default pool. Compressed formats cannot be
  // drawn to.
  if ((Usage & D3DUSAGE_RENDERTARGET) && (Pool != D3DPOOL_DEFAULT || fi.compressed)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  auto* t = new CD3D9Texture(this, Width, Height, Levels, Usage, Format, Pool);
  if (!t->Valid()) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *pp = t;
  return D3D_OK;
}

HRESULT CD3D9Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                        IDirect3DVertexBuffer9** pp, HANDLE*) {
  if (!pp || Length == 0) return D3DERR_INVALIDCALL;
  MakeCurrent();
  auto* b = new CD3D9VertexBuffer(this, Length, Usage, FVF, Pool);
  if (!b->Store().Valid()) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *pp = b;
  return D3D_OK;
}

HRESULT CD3D9Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                       IDirect3DIndexBuffer9** pp, HANDLE*) {
  // The two formats allowed here are what lets the draw calls work out the index size by testing
  // for D3DFMT_INDEX32 alone.
  if (!pp || Length == 0 || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  auto* b = new CD3D9IndexBuffer(this, Length, Usage, Format, Pool);
  if (!b->Store().Valid()) {
    b->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *pp = b;
  return D3D_OK;
}

// Takes uncompressed colour formats without multisampling. The quality level, the lockable flag
// and the shared handle are ignored.
HRESULT CD3D9Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                        DWORD, BOOL, IDirect3DSurface9** pp, HANDLE*) {
  if (!pp || Width == 0 || Height == 0 || MultiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  D3D9FormatInfo fi = D3D9Format::Info(Format);
  if (!fi.known || fi.depth || fi.compressed) return D3DERR_INVALIDCALL;
  MakeCurrent();
  auto* s = new CD3D9Surface(this, CD3D9Surface::RenderTarget, Width, Height, Format, D3DPOOL_DEFAULT, true);
  if (!s->Valid()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *pp = s;
  return D3D_OK;
}

HRESULT CD3D9Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                               D3DMULTISAMPLE_TYPE MultiSample, DWORD, BOOL, IDirect3DSurface9** pp,
                                               HANDLE*) {
  if (!pp || Width == 0 || Height == 0 || MultiSample != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (!D3D9Format::Info(Format).depth) return D3DERR_INVALIDCALL;
  MakeCurrent();
  auto* s = new CD3D9Surface(this, CD3D9Surface::DepthStencil, Width, Height, Format, D3DPOOL_DEFAULT, true);
  if (!s->Valid()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *pp = s;
  return D3D_OK;
}

// Copies a render target from the graphics card into the memory of a plain surface.
HRESULT CD3D9Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
  auto* src = dynamic_cast<CD3D9Surface*>(pRenderTarget);
  auto* dst = dynamic_cast<CD3D9Surface*>(pDestSurface);
  if (!src || !dst || dst->GetKind() != CD3D9Surface::Plain || src->GLName() == 0 || src->IsDepth())
    return D3DERR_INVALIDCALL;
  // The pixels are read straight into the destination with no scaling or conversion, so size and
  // format must agree exactly.
  if (src->Width() != dst->Width() || src->Height() != dst->Height() || src->Format() != dst->Format())
    return D3DERR_INVALIDCALL;
  // Work held back so far may still draw to this target, and has to be in it before it is read.
  RunPendingWork();
  MakeCurrent();
  auto& mem = dst->SystemMemory();
  return src->ReadPixels(mem.data(), mem.size()) ? D3D_OK : D3DERR_INVALIDCALL;
}

// The managed pool is refused, as in Direct3D. Compressed formats are accepted, unlike for render
// targets.
HRESULT CD3D9Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                 IDirect3DSurface9** pp, HANDLE*) {
  if (!pp || Width == 0 || Height == 0 || Pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  D3D9FormatInfo fi = D3D9Format::Info(Format);
  if (!fi.known || fi.depth) return D3DERR_INVALIDCALL;
  *pp = new CD3D9Surface(this, CD3D9Surface::Plain, Width, Height, Format, Pool, true);
  return D3D_OK;
}

HRESULT CD3D9Device::SetRenderTarget(DWORD index, IDirect3DSurface9* pRenderTarget) {
  // Only one render target is supported.
  if (index != 0) return D3DERR_INVALIDCALL;
  auto* s = dynamic_cast<CD3D9Surface*>(pRenderTarget);
  // Render target 0 cannot be null. The surface also needs an OpenGL texture, which rules out
  // those that have none.
  if (!s || s->GLName() == 0 || s->IsDepth()) return D3DERR_INVALIDCALL;
  // Pending work was held back under the old target and has to run before the switch.
  RunPendingWork();
  Swap(m_renderTarget, s);
  // As Direct3D: the viewport and scissor rectangle cover the new target.
  m_state.viewport = D3DVIEWPORT9{0, 0, s->Width(), s->Height(), 0.0f, 1.0f};
  m_state.scissor = RECT{0, 0, (LONG)s->Width(), (LONG)s->Height()};
  // The new viewport goes into the OpenGL viewport and into both uniform blocks, so all of them
  // are out of date.
  m_fbDirty = m_rsDirty = m_fixedUniformsDirty = m_deviceUniformsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetRenderTarget(DWORD index, IDirect3DSurface9** pp) {
  if (!pp || index != 0) return D3DERR_INVALIDCALL;
  *pp = m_renderTarget;
  if (!m_renderTarget) return D3DERR_NOTFOUND;
  m_renderTarget->AddRef();
  return D3D_OK;
}

HRESULT CD3D9Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) {
  auto* s = dynamic_cast<CD3D9Surface*>(pNewZStencil);
  // Null is allowed and takes the depth buffer away. A surface that is not null must have a depth
  // format.
  if (pNewZStencil && (!s || !s->IsDepth())) return D3DERR_INVALIDCALL;
  RunPendingWork();
  Swap(m_depthStencil, s);
  m_fbDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetDepthStencilSurface(IDirect3DSurface9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_depthStencil;
  if (!m_depthStencil) return D3DERR_NOTFOUND;
  m_depthStencil->AddRef();
  return D3D_OK;
}

HRESULT CD3D9Device::BeginScene() {
  if (m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = true;
  return D3D_OK;
}

// Scenes must be paired: a second BeginScene or a stray EndScene fails. Ending a scene also
// flushes the pending work.
HRESULT CD3D9Device::EndScene() {
  if (!m_inScene) return D3DERR_INVALIDCALL;
  RunPendingWork();
  m_inScene = false;
  return D3D_OK;
}

// Attaches the current targets to the one framebuffer object the device draws through, instead of
// keeping one for each pair of surfaces.
void CD3D9Device::BindFramebuffer() {
  // A target may be one level of a texture, so the level goes along with the name. Name 0 detaches
  // whatever was there.
  glNamedFramebufferTexture(m_fbo, GL_COLOR_ATTACHMENT0, m_renderTarget ? m_renderTarget->GLName() : 0,
                            m_renderTarget ? m_renderTarget->GLLevel() : 0);
  GLuint depth = m_depthStencil ? m_depthStencil->GLName() : 0;
  bool stencil = false;
  if (m_depthStencil) {
    D3D9FormatInfo fi = D3D9Format::Info(m_depthStencil->Format());
    stencil = fi.format == GL_DEPTH_STENCIL;
  }
  glNamedFramebufferTexture(m_fbo, GL_DEPTH_ATTACHMENT, stencil ? 0 : depth, 0);
  glNamedFramebufferTexture(m_fbo, GL_DEPTH_STENCIL_ATTACHMENT, stencil ? depth : 0, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  m_fbDirty = false;
}

HRESULT CD3D9Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                           DWORD Stencil) {
  // Asking to clear a depth or stencil buffer that is not there fails the whole call, before the
  // colour is touched.
  if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil) return D3DERR_INVALIDCALL;
  bool hasStencil = m_depthStencil && D3D9Format::Info(m_depthStencil->Format()).format == GL_DEPTH_STENCIL;
  if ((Flags & D3DCLEAR_STENCIL) && !hasStencil) return D3DERR_INVALIDCALL;
  if (Count > 0 && !pRects) return D3DERR_INVALIDCALL;
  RunPendingWork();
  MakeCurrent();
  if (m_fbDirty) BindFramebuffer();
  // OpenGL clears obey the write masks and the scissor test, while Direct3D clears ignore the
  // write states. The masks are opened here, and m_rsDirty at the end has the render states
  // applied again before the next draw.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glEnable(GL_SCISSOR_TEST);
  const D3DVIEWPORT9& vp = m_state.viewport;
  // A D3DCOLOR is packed as alpha, red, green, blue from the top byte down: 0xFF804000 becomes red
  // 0.502, green 0.251, blue 0 and alpha 1.
  float rgba[4] = {((Color >> 16) & 255) / 255.0f, ((Color >> 8) & 255) / 255.0f, (Color & 255) / 255.0f,
                   ((Color >> 24) & 255) / 255.0f};
  // With no rectangles the loop runs once and clears the whole viewport.
  DWORD n = Count ? Count : 1;
  for (DWORD i = 0; i < n; ++i) {
    LONG x1 = (LONG)vp.X, y1 = (LONG)vp.Y, x2 = (LONG)(vp.X + vp.Width), y2 = (LONG)(vp.Y + vp.Height);
    if (Count) {
      // Rectangles are cut to the viewport: with a viewport 640 wide, one from 600 to 700 clears
      // only 600 to 640.
      x1 = std::max(x1, pRects[i].x1);
      y1 = std::max(y1, pRects[i].y1);
      x2 = std::min(x2, pRects[i].x2);
      y2 = std::min(y2, pRects[i].y2);
    }
    // Nothing is left of this rectangle, and glScissor would reject a negative size and keep the
    // previous one.
    if (x2 <= x1 || y2 <= y1) continue;
    glScissor(x1, y1, x2 - x1, y2 - y1);
    if (Flags & D3DCLEAR_TARGET) glClearBufferfv(GL_COLOR, 0, rgba);
    // Depth and stencil together are cleared in a single call, which suits buffers that store both
    // in one texel.
    if ((Flags & D3DCLEAR_ZBUFFER) && (Flags & D3DCLEAR_STENCIL)) {
      glClearBufferfi(GL_DEPTH_STENCIL, 0, Z, (GLint)(Stencil & 0xFF));
    } else if (Flags & D3DCLEAR_ZBUFFER) {
      glClearBufferfv(GL_DEPTH, 0, &Z);
    } else if (Flags & D3DCLEAR_STENCIL) {
      GLint st = (GLint)(Stencil & 0xFF);
      glClearBufferiv(GL_STENCIL, 0, &st);
    }
  }
  m_rsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  if (!pMatrix) return D3DERR_INVALIDCALL;
  D3D9State& s = Target();
  D3DMATRIX* slot = nullptr;
  // Number of the matrix in the record mask: 0 view, 1 projection, 2 world. It stays -1 for
  // texture matrices, which have a mask of their own.
  int bit = -1;
  if (State == D3DTS_VIEW) slot = &s.view, bit = 0;
  else if (State == D3DTS_PROJECTION) slot = &s.proj, bit = 1;
  else if (State == D3DTS_WORLD) slot = &s.world, bit = 2;
  else if (State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7) slot = &s.tex[State - D3DTS_TEXTURE0];
  if (!slot) return D3D_OK;  // other world matrices: vertex blending is not drawn
  *slot = *pMatrix;
  // A recorded matrix is only noted in the mask. The dirty flag belongs to the live state, which
  // the recording must not disturb.
  if (m_isRecording) {
    if (bit >= 0) m_recordMask.transforms.set(bit);
    else m_recordMask.texMatrix.set(State - D3DTS_TEXTURE0);
  } else {
    m_fixedUniformsDirty = true;
  }
  return D3D_OK;
}

// Reads the live state, as the other getters do, even during a recording. A matrix that
// SetTransform does not keep is reported as identity.
HRESULT CD3D9Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
  if (!pMatrix) return D3DERR_INVALIDCALL;
  const D3D9State& s = m_state;
  if (State == D3DTS_VIEW) *pMatrix = s.view;
  else if (State == D3DTS_PROJECTION) *pMatrix = s.proj;
  else if (State == D3DTS_WORLD) *pMatrix = s.world;
  else if (State >= D3DTS_TEXTURE0 && State <= D3DTS_TEXTURE7) *pMatrix = s.tex[State - D3DTS_TEXTURE0];
  else Identity(pMatrix);
  return D3D_OK;
}

HRESULT CD3D9Device::MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
  if (!pMatrix) return D3DERR_INVALIDCALL;
  // The product goes into a separate matrix because each result element needs a whole row of one
  // factor and a whole column of the other.
  D3DMATRIX cur, r;
  GetTransform(State, &cur);
  // The given matrix applies first: M * current.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = pMatrix->m[i][0] * cur.m[0][j] + pMatrix->m[i][1] * cur.m[1][j] + pMatrix->m[i][2] * cur.m[2][j] +
                  pMatrix->m[i][3] * cur.m[3][j];
  return SetTransform(State, &r);
}

// A live change flags the render states, which hold the OpenGL viewport, and both uniform blocks,
// as the viewport feeds the half-pixel shift and the range sent to the shaders.
HRESULT CD3D9Device::SetViewport(const D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  Target().viewport = *vp;
  if (m_isRecording) {
    m_recordMask.viewport = true;
  } else {
    m_rsDirty = m_fixedUniformsDirty = m_deviceUniformsDirty = true;
  }
  return D3D_OK;
}

HRESULT CD3D9Device::GetViewport(D3DVIEWPORT9* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = m_state.viewport;
  return D3D_OK;
}

HRESULT CD3D9Device::SetMaterial(const D3DMATERIAL9* m) {
  if (!m) return D3DERR_INVALIDCALL;
  Target().material = *m;
  if (m_isRecording) m_recordMask.material = true;
  else m_fixedUniformsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetMaterial(D3DMATERIAL9* m) {
  if (!m) return D3DERR_INVALIDCALL;
  *m = m_state.material;
  return D3D_OK;
}

HRESULT CD3D9Device::SetLight(DWORD Index, const D3DLIGHT9* l) {
  // Direct3D's light types run from point through spot to directional, so the two comparisons
  // cover them all.
  if (!l || l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  // Indexing creates the slot if it is missing. Setting a light leaves its enabled flag as it was.
  Target().lights[Index].light = *l;
  if (m_isRecording) m_recordMask.lights[Index] = true;
  else m_fixedUniformsDirty = m_fixedDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetLight(DWORD Index, D3DLIGHT9* l) {
  // Looks the light up with find, because indexing would create a light just by asking for it.
  auto it = m_state.lights.find(Index);
  if (!l || it == m_state.lights.end()) return D3DERR_INVALIDCALL;
  *l = it->second.light;
  return D3D_OK;
}

HRESULT CD3D9Device::LightEnable(DWORD Index, BOOL Enable) {
  auto& lights = Target().lights;
  if (!lights.count(Index)) {
    // An unset light becomes the default white directional light along +z.
    D3D9LightSlot slot;
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
    slot.light.Direction = D3DVECTOR{0, 0, 1};
    lights[Index] = slot;
  }
  lights[Index].enabled = Enable != FALSE;
  if (m_isRecording) m_recordMask.lightEnables[Index] = true;
  else m_fixedUniformsDirty = m_fixedDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetLightEnable(DWORD Index, BOOL* pEnable) {
  auto it = m_state.lights.find(Index);
  if (!pEnable || it == m_state.lights.end()) return D3DERR_INVALIDCALL;
  *pEnable = it->second.enabled;
  return D3D_OK;
}

HRESULT CD3D9Device::SetClipPlane(DWORD Index, const float* p) {
  if (!p || Index >= D3DMAXUSERCLIPPLANES) return D3DERR_INVALIDCALL;
  // A plane is four floats, hence 16 bytes.
  memcpy(Target().clip[Index], p, 16);
  if (m_isRecording) m_recordMask.clip.set(Index);
  else m_fixedUniformsDirty = m_deviceUniformsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetClipPlane(DWORD Index, float* p) {
  if (!p || Index >= D3DMAXUSERCLIPPLANES) return D3DERR_INVALIDCALL;
  memcpy(p, m_state.clip[Index], 16);
  return D3D_OK;
}

HRESULT CD3D9Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  if (State >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  // A recorded value is stored even if it equals the live one, since the block has to set it again
  // whenever it is applied.
  if (m_isRecording) {
    m_recordState.rs[State] = Value;
    m_recordMask.rs.set(State);
    return D3D_OK;
  }
  // Games often set the same value again. Leaving early spares the next draw the work the flags
  // would cause.
  if (m_state.rs[State] == Value) return D3D_OK;
  m_state.rs[State] = Value;
  // One render state can feed the OpenGL state, the program key and both uniform blocks, so all
  // four are flagged instead of sorting states by where they are used.
  m_rsDirty = m_fixedDirty = m_fixedUniformsDirty = m_deviceUniformsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
  if (!pValue || State >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  *pValue = m_state.rs[State];
  return D3D_OK;
}

// The block is filled at once, so it holds the state as it stands at creation.
HRESULT CD3D9Device::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** pp) {
  if (!pp || Type < D3DSBT_ALL || Type > D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
  D3D9StateMask mask;
  mask.SetAll(m_state);
  auto* b = new CD3D9StateBlock(this, mask);
  b->Capture();
  *pp = b;
  return D3D_OK;
}

// Recordings do not nest. From here until EndStateBlock the recordable setters write to the
// block's state and mark the mask, and PrepareDraw refuses to draw.
HRESULT CD3D9Device::BeginStateBlock() {
  if (m_isRecording) return D3DERR_INVALIDCALL;
  m_isRecording = true;
  m_recordMask = D3D9StateMask();
  // Starting from a copy lets setters that look before they write, such as LightEnable with its
  // test for an existing light, find the current values.
  m_recordState = m_state;
  return D3D_OK;
}

HRESULT CD3D9Device::EndStateBlock(IDirect3DStateBlock9** pp) {
  if (!pp || !m_isRecording) return D3DERR_INVALIDCALL;
  m_isRecording = false;
  auto* b = new CD3D9StateBlock(this, m_recordMask);
  // The mask goes along with the values, so the block can tell the states that were set from those
  // merely copied at the start.
  b->Take(m_recordState);
  *pp = b;
  return D3D_OK;
}

HRESULT CD3D9Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** pp) {
  if (!pp || Stage >= D3D9_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
  *pp = m_state.textures[Stage];
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT CD3D9Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
  if (Stage >= D3D9_MAX_SAMPLERS) return D3DERR_INVALIDCALL;
  // Textures of another class are turned away here, because the drawing code later uses
  // static_cast on these pointers.
  if (pTexture && !dynamic_cast<CD3D9Texture*>(pTexture)) return D3DERR_INVALIDCALL;
  if (m_isRecording) {
    // Stored as a plain pointer, without AddRef. Swap would be wrong here, as it would release an
    // object this slot took no reference on.
    m_recordState.textures[Stage] = pTexture;
    m_recordMask.textures.set(Stage);
    return D3D_OK;
  }
  if (m_state.textures[Stage] == pTexture) return D3D_OK;
  Swap(m_state.textures[Stage], pTexture);
  // The program key depends on which stages have a texture and on its format, so a new texture can
  // mean a new program.
  m_texturesDirty = m_fixedDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
  if (!pValue || Stage >= D3D9_MAX_STAGES || Type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  *pValue = m_state.tss[Stage][Type];
  return D3D_OK;
}

HRESULT CD3D9Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= D3D9_MAX_STAGES || Type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  if (m_isRecording) {
    m_recordState.tss[Stage][Type] = Value;
    // The mask is one flat run of bits, D3DTSS_COUNT of them for each stage. Sampler states are
    // numbered the same way with their own count.
    m_recordMask.tss.set(Stage * D3DTSS_COUNT + Type);
    return D3D_OK;
  }
  if (m_state.tss[Stage][Type] == Value) return D3D_OK;
  m_state.tss[Stage][Type] = Value;
  m_fixedDirty = m_fixedUniformsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
  if (!pValue || Sampler >= D3D9_MAX_SAMPLERS || Type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  *pValue = m_state.samp[Sampler][Type];
  return D3D_OK;
}

HRESULT CD3D9Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
  if (Sampler >= D3D9_MAX_SAMPLERS || Type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  if (m_isRecording) {
    m_recordState.samp[Sampler][Type] = Value;
    m_recordMask.samp.set(Sampler * D3DSAMP_COUNT + Type);
    return D3D_OK;
  }
  if (m_state.samp[Sampler][Type] == Value) return D3D_OK;
  m_state.samp[Sampler][Type] = Value;
  // Flags are kept per sampler, so a change to one leaves the parameters of the others alone.
  m_samplerDirty[Sampler] = true;
  return D3D_OK;
}

HRESULT CD3D9Device::SetScissorRect(const RECT* pRect) {
  if (!pRect) return D3DERR_INVALIDCALL;
  Target().scissor = *pRect;
  if (m_isRecording) m_recordMask.scissor = true;
  else m_rsDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetScissorRect(RECT* pRect) {
  if (!pRect) return D3DERR_INVALIDCALL;
  *pRect = m_state.scissor;
  return D3D_OK;
}

HRESULT CD3D9Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* els, IDirect3DVertexDeclaration9** pp) {
  if (!els || !pp) return D3DERR_INVALIDCALL;
  UINT n = 0;
  // Elements are counted up to the end marker, whose stream is 0xFF. The limit also stops the walk
  // on an array with no marker.
  while (els[n].Stream != 0xFF) {
    if (++n > MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;
  }
  *pp = new CD3D9VertexDeclaration(this, els, n);
  return D3D_OK;
}

HRESULT CD3D9Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
  if (m_isRecording) {
    m_recordState.decl = pDecl;
    m_recordMask.decl = true;
    return D3D_OK;
  }
  // A declaration and a vertex format exclude each other. Setting null while a format is active is
  // a real change even though the pointer stays null, so the shortcut also asks for fvf to be 0.
  if (m_state.decl == pDecl && (pDecl || m_state.fvf == 0)) return D3D_OK;
  Swap(m_state.decl, pDecl);
  m_state.fvf = 0;
  m_layoutDirty = m_fixedDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_state.decl;
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT CD3D9Device::SetFVF(DWORD FVF) {
  if (m_isRecording) {
    m_recordState.fvf = FVF;
    m_recordMask.fvf = true;
    return D3D_OK;
  }
  if (m_state.fvf == FVF && !m_state.decl) return D3D_OK;
  // The other half of that rule: setting a format drops the declaration.
  SAFE_RELEASE(m_state.decl);
  m_state.fvf = FVF;
  m_layoutDirty = m_fixedDirty = true;
  return D3D_OK;
}

HRESULT CD3D9Device::GetFVF(DWORD* pFVF) {
  if (!pFVF) return D3DERR_INVALIDCALL;
  *pFVF = m_state.fvf;
  return D3D_OK;
}

// There are no programmable shaders. Null, which selects the fixed pipeline, is accepted and
// anything else refused, so the matching getter can simply report null.
HRESULT CD3D9Device::SetVertexShader(IDirect3DVertexShader9* pShader) {
  return pShader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CD3D9Device::GetVertexShader(IDirect3DVertexShader9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  return D3D_OK;
}

HRESULT CD3D9Device::SetPixelShader(IDirect3DPixelShader9* pShader) {
  return pShader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT CD3D9Device::GetPixelShader(IDirect3DPixelShader9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  return D3D_OK;
}

HRESULT CD3D9Device::SetStreamSource(UINT n, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) {
  if (n >= D3D9_MAX_STREAMS) return D3DERR_INVALIDCALL;
  if (m_isRecording) {
    m_recordState.streams[n] = D3D9StreamSlot{pStreamData, OffsetInBytes, Stride};
    m_recordMask.streams.set(n);
    return D3D_OK;
  }
  // No dirty flag is needed, because PrepareDraw binds the stream buffers again for each draw.
  Swap(m_state.streams[n].buffer, pStreamData);
  m_state.streams[n].offset = OffsetInBytes;
  m_state.streams[n].stride = Stride;
  return D3D_OK;
}

HRESULT CD3D9Device::GetStreamSource(UINT n, IDirect3DVertexBuffer9** pp, UINT* pOffset, UINT* pStride) {
  if (!pp || !pOffset || !pStride || n >= D3D9_MAX_STREAMS) return D3DERR_INVALIDCALL;
  *pp = m_state.streams[n].buffer;
  if (*pp) (*pp)->AddRef();
  *pOffset = m_state.streams[n].offset;
  *pStride = m_state.streams[n].stride;
  return D3D_OK;
}

HRESULT CD3D9Device::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
  if (m_isRecording) {
    m_recordState.indices = pIndexData;
    m_recordMask.indices = true;
    return D3D_OK;
  }
  // The draw calls attach the index buffer themselves, so nothing is flagged here either.
  Swap(m_state.indices, pIndexData);
  return D3D_OK;
}

HRESULT CD3D9Device::GetIndices(IDirect3DIndexBuffer9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_state.indices;
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

// A program other than 0 takes the place of the generated fixed-function one in PrepareDraw and
// BeginLastPixels. The flag makes the next draw without an override work out its key afresh.
void CD3D9Device::SetProgramOverride(unsigned program) {
  m_programOverride = program;
  m_fixedDirty = true;
}

// ---- Drawing ----

void CD3D9Device::ApplyRenderStates() {
  // Applies the whole set each time instead of tracking differences. That is what lets Clear and
  // Present change OpenGL state directly and just raise m_rsDirty afterwards.
  const DWORD* rs = m_state.rs;
  const D3DVIEWPORT9& vp = m_state.viewport;
  glViewport((GLint)vp.X, (GLint)vp.Y, (GLsizei)vp.Width, (GLsizei)vp.Height);
  glDepthRangef(vp.MinZ, vp.MaxZ);
  // Without a depth surface there is nothing to test against, so the test is off whatever the
  // render state says.
  if (rs[D3DRS_ZENABLE] && m_depthStencil) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
  if (rs[D3DRS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
  else glDisable(GL_BLEND);
  if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
    glBlendFuncSeparate(BlendFactor(rs[D3DRS_SRCBLEND], true), BlendFactor(rs[D3DRS_DESTBLEND], false),
                        BlendFactor(rs[D3DRS_SRCBLENDALPHA], true), BlendFactor(rs[D3DRS_DESTBLENDALPHA], false));
    glBlendEquationSeparate(BlendOp(rs[D3DRS_BLENDOP]), BlendOp(rs[D3DRS_BLENDOPALPHA]));
  } else {
    glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND], true), BlendFactor(rs[D3DRS_DESTBLEND], false));
    glBlendEquation(BlendOp(rs[D3DRS_BLENDOP]));
  }
  DWORD bf = rs[D3DRS_BLENDFACTOR];
  glBlendColor(((bf >> 16) & 255) / 255.0f, ((bf >> 8) & 255) / 255.0f, (bf & 255) / 255.0f,
               ((bf >> 24) & 255) / 255.0f);
  // OpenGL decides the facing in its window coordinates, whose row 0 is here
  // the top row: screen winding and OpenGL winding agree.
  if (rs[D3DRS_CULLMODE] == D3DCULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    // D3DCULL_CCW removes counterclockwise triangles. Back faces are the ones culled, so clockwise
    // has to be declared the front, and the other way round for D3DCULL_CW.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(rs[D3DRS_CULLMODE] == D3DCULL_CCW ? GL_CW : GL_CCW);
  }
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
  if (rs[D3DRS_STENCILENABLE]) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
    glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                StencilOp(rs[D3DRS_STENCILPASS]));
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
  DWORD cw = rs[D3DRS_COLORWRITEENABLE];
  // Bits 0 to 3 stand for red, green, blue and alpha: a value of 7 writes the colour and leaves
  // the alpha alone.
  glColorMask(cw & 1, (cw >> 1) & 1, (cw >> 2) & 1, (cw >> 3) & 1);
  if (rs[D3DRS_SCISSORTESTENABLE]) {
    glEnable(GL_SCISSOR_TEST);
    const RECT& r = m_state.scissor;
    // glScissor rejects negative sizes, so an inverted rectangle becomes an empty one.
    glScissor(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  float bias = BitsFloat(rs[D3DRS_DEPTHBIAS]), slope = BitsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  // Both offsets are switched on because filled and wireframe polygons have separate switches in
  // OpenGL. A bias of 0.0001 becomes 0.0001 * 2^24, about 1678 steps.
  if (bias != 0.0f || slope != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    // Direct3D's bias is in depth units; OpenGL's in steps of a 24-bit buffer.
    glPolygonOffset(slope, bias * 16777216.0f);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  for (int i = 0; i < D3DMAXUSERCLIPPLANES; ++i) {
    // The planes need both their own bit and the general clipping state, so turning D3DRS_CLIPPING
    // off disables them all.
    if (rs[D3DRS_CLIPPING] && ((rs[D3DRS_CLIPPLANEENABLE] >> i) & 1)) glEnable(GL_CLIP_DISTANCE0 + i);
    else glDisable(GL_CLIP_DISTANCE0 + i);
  }
  glPointSize(PointSize(rs));
  m_rsDirty = false;
}

void CD3D9Device::ApplySampler(DWORD s) {
  const DWORD* p = m_state.samp[s];
  GLuint sm = m_samplers[s];
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, (GLint)AddressMode(p[D3DSAMP_ADDRESSU]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, (GLint)AddressMode(p[D3DSAMP_ADDRESSV]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, (GLint)AddressMode(p[D3DSAMP_ADDRESSW]));
  // Filters above linear, such as anisotropic, are treated as linear.
  bool magLinear = p[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR, minLinear = p[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  GLint minf;
  // OpenGL joins the filter within a level and the filter between levels in one setting, so two
  // Direct3D states meet here. With D3DTEXF_NONE the smaller levels are not used at all.
  switch (p[D3DSAMP_MIPFILTER]) {
    case D3DTEXF_NONE: minf = minLinear ? GL_LINEAR : GL_NEAREST; break;
    case D3DTEXF_POINT: minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    default: minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
  }
  glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minf);
  DWORD b = p[D3DSAMP_BORDERCOLOR];
  float border[4] = {((b >> 16) & 255) / 255.0f, ((b >> 8) & 255) / 255.0f, (b & 255) / 255.0f,
                     ((b >> 24) & 255) / 255.0f};
  glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
  glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, BitsFloat(p[D3DSAMP_MIPMAPLODBIAS]));
  // Despite its name, D3DSAMP_MAXMIPLEVEL gives the most detailed level allowed, which is OpenGL's
  // lowest LOD: a value of 2 keeps levels 0 and 1 out.
  glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, (float)p[D3DSAMP_MAXMIPLEVEL]);
  m_samplerDirty[s] = false;
}

// Binds the texture of slot s to unit s, where Create has put the matching sampler. An empty slot
// binds 0, so no earlier texture lingers.
void CD3D9Device::ApplyTextures() {
  for (DWORD s = 0; s < D3D9_MAX_SAMPLERS; ++s) {
    auto* t = static_cast<CD3D9Texture*>(m_state.textures[s]);
    glBindTextureUnit(s, t ? t->GLName() : 0);
  }
  m_texturesDirty = false;
}

// Copies data into one of the two streaming buffers, right behind the previous upload, and returns
// the buffer with the offset of the copy. The caller must issue its draw before uploading to the
// same buffer again, as that may replace the storage.
unsigned CD3D9Device::StreamUpload(int ring, const void* data, size_t bytes, size_t* offset) {
  // Rounds up to a multiple of 64: an end at 100 gives (100 + 63) & ~63 = 128.
  size_t start = (m_streamOffset[ring] + 63) & ~(size_t)63;
  if (start + bytes > m_streamSize[ring]) {
    // Grows only if the data would not fit even an empty buffer, at least doubling: from 8 MiB, an
    // upload of 9 MiB leads to 16 MiB and one of 20 MiB to 20 MiB.
    if (bytes > m_streamSize[ring]) m_streamSize[ring] = std::max(bytes, m_streamSize[ring] * 2);
    // Orphan the storage instead of waiting for draws that still read it.
    glNamedBufferData(m_stream[ring], (GLsizeiptr)m_streamSize[ring], nullptr, GL_STREAM_DRAW);
    start = 0;
  }
  glNamedBufferSubData(m_stream[ring], (GLintptr)start, (GLsizeiptr)bytes, data);
  m_streamOffset[ring] = start + bytes;
  *offset = start;
  return m_stream[ring];
}

void CD3D9Device::UpdateDeviceUniforms() {
  // The rows must match the shaders' uniform block: 0 the pixel shift, 1 to 6 the clip planes, 7
  // the alpha test, 8 the viewport rectangle, 9 the pre-transformed flag and the depth range.
  float u[10][4] = {};
  const D3DVIEWPORT9& vp = m_state.viewport;
  // Direct3D 9 puts pixel centres on whole coordinates: half a pixel left and
  // up, less a subpixel step so that edges through pixel centres follow
  // Direct3D's top-left rule whatever OpenGL's tie rule is.
  u[0][0] = vp.Width ? (1.0f - 2.0f * kEdgeNudge) / (float)vp.Width : 0.0f;
  // Clip space spans 2 over the viewport, so half a pixel is 1 / size. For a size of 640 that is
  // 0.0015625, or about 0.0015503 after the nudge. The y term is negative because clip-space y
  // grows upwards while rows count downwards. An empty viewport gives 0 instead of a division by
  // zero.
  u[0][1] = vp.Height ? -(1.0f - 2.0f * kEdgeNudge) / (float)vp.Height : 0.0f;
  for (int i = 0; i < 6; ++i) {
    bool on = (m_state.rs[D3DRS_CLIPPLANEENABLE] >> i) & 1;
    // A plane that is off becomes (0, 0, 0, 1). Its product with a point is the point's w, which
    // is positive for anything in view, so it cuts nothing.
    for (int c = 0; c < 4; ++c) u[1 + i][c] = on ? m_state.clip[i][c] : (c == 3 ? 1.0f : 0.0f);
  }
  // 0 means no alpha test; otherwise the value is the Direct3D comparison number from 1 to 8.
  u[7][0] = m_state.rs[D3DRS_ALPHATESTENABLE] ? (float)m_state.rs[D3DRS_ALPHAFUNC] : 0.0f;
  u[7][1] = (float)(m_state.rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
  u[8][0] = (float)vp.X;
  u[8][1] = (float)vp.Y;
  // Held to at least 1, so that the sizes can serve as divisors.
  u[8][2] = (float)std::max<DWORD>(vp.Width, 1);
  u[8][3] = (float)std::max<DWORD>(vp.Height, 1);
  u[9][0] = m_inputs.rhw ? 1.0f : 0.0f;
  u[9][1] = vp.MinZ;
  u[9][2] = vp.MaxZ;
  glNamedBufferSubData(m_deviceUbo, 0, sizeof u, u);
  m_deviceUniformsDirty = false;
}

// Uploads the structure as a whole. Create sized the buffer from the same type, and the shader
// block has to keep the same layout.
void CD3D9Device::UpdateFixedUniforms() {
  D3D9FixedUniforms u;
  CD3D9FixedFunction::FillUniforms(m_state, &u);
  glNamedBufferSubData(m_fixedUbo, 0, sizeof u, &u);
  m_fixedUniformsDirty = false;
}

// Brings OpenGL in step with m_state and binds the vertices, either from the streams or, if
// upVertices is given, from user memory. False means nothing may be drawn. The order matters: the
// vertex layout fills m_inputs, which the program key and the device uniforms read afterwards.
bool CD3D9Device::PrepareDraw(D3DPRIMITIVETYPE type, UINT count, const uint8_t* upVertices, UINT upStride,
                              UINT upBytes, UINT* glMode, UINT* vertexCount) {
  if (m_isRecording || count == 0) return false;
  GLenum mode;
  if (!Primitive(type, count, &mode, vertexCount)) return false;
  *glMode = mode;
  MakeCurrent();
  if (m_fbDirty) BindFramebuffer();
  if (m_rsDirty) ApplyRenderStates();
  if (m_texturesDirty) ApplyTextures();
  for (DWORD s = 0; s < D3D9_MAX_SAMPLERS; ++s)
    if (m_samplerDirty[s]) ApplySampler(s);
  D3D9VertexInputs& inputs = m_inputs;
  // The vertex array keeps attribute formats apart from the buffers, so this runs only when the
  // declaration or format changes, not when a stream gets another buffer.
  if (m_layoutDirty) {
    std::vector<Attrib> attribs;
    // Starts from empty inputs, or flags of the previous layout would stay set.
    inputs = D3D9VertexInputs();
    auto* decl = static_cast<CD3D9VertexDeclaration*>(m_state.decl);
    if (decl) DeclLayout(decl->Elements(), &attribs, &inputs);
    else FvfLayout(m_state.fvf, &attribs, &inputs);
    bool used[D3D9ShaderCode::kLocationCount] = {};
    for (const Attrib& a : attribs) {
      glVertexArrayAttribFormat(m_vao, a.location, a.size, a.type, a.normalized, a.offset);
      glVertexArrayAttribBinding(m_vao, a.location, a.stream);
      used[a.location] = true;
    }
    for (int l = 0; l < D3D9ShaderCode::kLocationCount; ++l) {
      // Locations the new layout does not use are switched off. Left on, they would go on fetching
      // with the format of an earlier layout.
      if (used[l]) glEnableVertexArrayAttrib(m_vao, l);
      else glDisableVertexArrayAttrib(m_vao, l);
    }
    m_layoutDirty = false;
    m_deviceUniformsDirty = true;  // shaders learn whether vertices are pre-transformed
  }
  GLuint program = m_programOverride;
  if (!program) {
    GLuint& fixedProgram = m_fixedProgram;
    // Wrapping and sprites make the program depend on the primitive type.
    D3D9PrimClass prim = PrimClass(mode);
    // A stored class of 0 skips this test, so a key without a primitive class is not rebuilt when
    // the kind of primitive changes.
    if (m_fixedPrim && m_fixedPrim != prim) m_fixedDirty = true;
    if (m_fixedDirty) {
      bool has[8], sig[8];
      // The key needs to know which stages have a texture and which of those use the signed V8U8
      // format.
      for (int i = 0; i < 8; ++i) {
        auto* t = static_cast<CD3D9Texture*>(m_state.textures[i]);
        has[i] = t != nullptr;
        sig[i] = t && t->Format() == D3DFMT_V8U8;
      }
      m_fixedKey = CD3D9FixedFunction::MakeKey(m_state, inputs, has, sig, prim);
      m_fixedPrim = m_fixedKey.prim;
      fixedProgram = m_fixed->Program(m_fixedKey);
      // Cleared even if no program came back, so later draws with the same state fail at once
      // instead of trying to build it again.
      m_fixedDirty = false;
    }
    program = fixedProgram;
    if (!program) return false;
    // Under an override this is skipped and the flag stays up, so the block is refreshed by the
    // next fixed-function draw.
    if (m_fixedUniformsDirty) UpdateFixedUniforms();
  }
  // Saves switching to a program already in use. This holds only because both places that call
  // glUseProgram also record it in m_boundProgram.
  if (program != m_boundProgram) {
    glUseProgram(program);
    m_boundProgram = program;
  }
  if (m_deviceUniformsDirty) UpdateDeviceUniforms();
  if (upVertices) {
    size_t off;
    // User vertices go to streaming buffer 0 and are bound as stream 0, with the stride of the
    // call instead of that of the stream slot.
    GLuint buf = StreamUpload(0, upVertices, upBytes, &off);
    glVertexArrayVertexBuffer(m_vao, 0, buf, (GLintptr)off, (GLsizei)upStride);
  } else {
    // Stream 0 must have a buffer, or the draw is refused; other streams may be empty.
    for (UINT s = 0; s < D3D9_MAX_STREAMS; ++s) {
      auto* vb = static_cast<CD3D9VertexBuffer*>(m_state.streams[s].buffer);
      if (vb)
        glVertexArrayVertexBuffer(m_vao, s, vb->Store().GLName(), (GLintptr)m_state.streams[s].offset,
                                  (GLsizei)m_state.streams[s].stride);
      else if (s == 0)
        return false;
    }
  }
  return true;
}

// Direct3D draws the last pixel of a line when D3DRS_LASTPIXEL is set, while OpenGL leaves it out.
// This gets ready to draw the line ends once more as single points. It must come after
// PrepareDraw, whose key and bindings it uses. On true, the caller draws the points and then calls
// EndLastPixels.
bool CD3D9Device::BeginLastPixels(unsigned glMode, UINT n) {
  if ((glMode != GL_LINES && glMode != GL_LINE_STRIP) || !m_state.rs[D3DRS_LASTPIXEL] || n < 2) return false;
  m_lastEnds.clear();
  // Separate lines each end at their second vertex: six vertices give ends 1, 3 and 5. In a strip
  // the next segment covers each joint, so six vertices give only 5. The numbers count from the
  // first vertex of the draw.
  if (glMode == GL_LINES)
    for (UINT i = 1; i < n; i += 2) m_lastEnds.push_back((int)i);
  else
    m_lastEnds.push_back((int)n - 1);
  // The multi-draw calls want a count for each entry, and each entry here is a single vertex.
  m_lastCounts.assign(m_lastEnds.size(), 1);
  GLuint program = m_programOverride;
  if (!program) {
    // The line's own program, without what only lines or only sprites need.
    D3D9FixedKey k = m_fixedKey;
    // A key without a primitive class suits points as it is, and the lines' program is used again.
    if (k.prim) {
      k.prim = kPrimPoints;
      k.pointSprite = 0;
      memset(k.wrap, 0, sizeof k.wrap);
    }
    program = m_fixed->Program(k);
    // The lines are already drawn at this stage; only their end pixels are given up.
    if (!program) return false;
  }
  if (program != m_boundProgram) {
    glUseProgram(program);
    m_boundProgram = program;
  }
  // The ends must cover one pixel each, whatever D3DRS_POINTSIZE says.
  glPointSize(1.0f);
  return true;
}

// The point size is normally set only by ApplyRenderStates, and m_rsDirty is not raised for this
// change, so it has to be put back directly.
void CD3D9Device::EndLastPixels() { glPointSize(PointSize(m_state.rs)); }

// Appends the identity and write count of each buffer the draw can read. Comparing two logs then
// shows whether the same buffers were used and whether they were written to in between.
void CD3D9Device::LogDraw(bool indexed) {
  if (!m_drawLog) return;
  for (UINT s = 0; s < D3D9_MAX_STREAMS; ++s)
    if (auto* vb = static_cast<CD3D9VertexBuffer*>(m_state.streams[s].buffer)) {
      m_drawLog->push_back(vb->Store().Id());
      m_drawLog->push_back(vb->Store().Writes());
    }
  if (indexed)
    if (auto* ib = static_cast<CD3D9IndexBuffer*>(m_state.indices)) {
      m_drawLog->push_back(ib->Store().Id());
      m_drawLog->push_back(ib->Store().Writes());
    }
}

// Runs the held-back hook in the middle of whatever the application is doing, and puts the device
// state back afterwards so that the hook's own calls leave no trace in it.
void CD3D9Device::RunPendingWorkNow() {
  D3D9WorkHook hook = m_pendingWork;
  void* data = m_pendingWorkData;
  // Cleared before the hook runs. The hook draws through this same device, and those calls ask for
  // pending work too; they must not find it again.
  m_pendingWork = nullptr;
  if (m_isRecording) return;
  m_runningPendingWork = true;
  D3D9StateMask mask;
  mask.SetAll(m_state);
  // The hook may change any state, so all of it is saved.
  auto* saved = new CD3D9StateBlock(this, mask);
  saved->Capture();
  const unsigned program = m_programOverride;
  // The hook starts on the fixed pipeline. The override is kept in a local variable and set again
  // at the end.
  SetProgramOverride(0);
  std::vector<unsigned long long>* log = m_drawLog;
  const bool logUser = m_drawLogUser;
  // Draws made by the hook are not the application's and must stay out of its log.
  m_drawLog = nullptr;
  hook(data);
  m_drawLog = log;
  m_drawLogUser = logUser;
  saved->Apply();
  saved->Release();
  SetProgramOverride(program);
  m_runningPendingWork = false;
}

// These free functions let code holding only the Direct3D interface reach the device; one of
// another class is quietly ignored.
void D3D9SetPendingWork(IDirect3DDevice9* device, D3D9WorkHook hook, void* data) {
  if (auto* d = D3D9DeviceFrom(device)) d->SetPendingWork(hook, data);
}

void D3D9RunPendingWork(IDirect3DDevice9* device) {
  if (auto* d = D3D9DeviceFrom(device)) d->RunPendingWork();
}

void D3D9BeginDrawLog(IDirect3DDevice9* device, std::vector<unsigned long long>* log) {
  if (auto* d = dynamic_cast<CD3D9Device*>(device)) d->BeginDrawLog(log);
}

bool D3D9EndDrawLog(IDirect3DDevice9* device) {
  auto* d = dynamic_cast<CD3D9Device*>(device);
  // False also for a device of another class.
  return d && d->EndDrawLog();
}

HRESULT CD3D9Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
  // Comes before anything is read from m_state, since the hook draws with that state and then
  // restores it.
  RunPendingWork();
  GLuint mode, n;
  if (!m_state.streams[0].buffer) return D3DERR_INVALIDCALL;
  LogDraw(false);
  if (!PrepareDraw(PrimitiveType, PrimitiveCount, nullptr, 0, 0, &mode, &n)) return D3DERR_INVALIDCALL;
  glDrawArrays(mode, (GLint)StartVertex, (GLsizei)n);
  if (BeginLastPixels(mode, n)) {
    // The ends were counted from 0, and glMultiDrawArrays wants places in the buffer: with
    // StartVertex 100, end 1 becomes 101.
    for (int& e : m_lastEnds) e += (int)StartVertex;
    glMultiDrawArrays(GL_POINTS, m_lastEnds.data(), m_lastCounts.data(), (GLsizei)m_lastEnds.size());
    EndLastPixels();
  }
  return D3D_OK;
}

HRESULT CD3D9Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, INT BaseVertexIndex, UINT, UINT, UINT startIndex,
                                          UINT primCount) {
  RunPendingWork();
  auto* ib = static_cast<CD3D9IndexBuffer*>(m_state.indices);
  if (!ib || !m_state.streams[0].buffer) return D3DERR_INVALIDCALL;
  LogDraw(true);
  GLuint mode, n;
  if (!PrepareDraw(Type, primCount, nullptr, 0, 0, &mode, &n)) return D3DERR_INVALIDCALL;
  UINT isz = ib->Format() == D3DFMT_INDEX32 ? 4 : 2;
  // Keeps the draw within the index buffer. 30 indexes of 16 bits from index 100 need (100 + 30) *
  // 2 = 260 bytes. The sum is done in size_t, so on a 64-bit build it cannot wrap.
  if (((size_t)startIndex + n) * isz > ib->Store().Size()) return D3DERR_INVALIDCALL;
  // The index buffer is part of the vertex array, not of the context, so it is attached by name.
  glVertexArrayElementBuffer(m_vao, ib->Store().GLName());
  GLenum itype = isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  glDrawElementsBaseVertex(mode, (GLsizei)n, itype, reinterpret_cast<const void*>((uintptr_t)startIndex * isz),
                           BaseVertexIndex);
  if (BeginLastPixels(mode, n)) {
    m_lastOffsets.clear();
    // The ends are places in the index list, not vertex numbers, and become byte offsets: start
    // 100, end 1 and 16-bit indexes give 202. The base vertex must be repeated for each of them to
    // reach the same vertices.
    for (int e : m_lastEnds)
      m_lastOffsets.push_back(reinterpret_cast<const void*>((uintptr_t)(startIndex + (UINT)e) * isz));
    m_lastBases.assign(m_lastEnds.size(), BaseVertexIndex);
    glMultiDrawElementsBaseVertex(GL_POINTS, m_lastCounts.data(), itype, m_lastOffsets.data(),
                                  (GLsizei)m_lastEnds.size(), m_lastBases.data());
    EndLastPixels();
  }
  return D3D_OK;
}

HRESULT CD3D9Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pData,
                                     UINT Stride) {
  if (!pData || Stride == 0) return D3DERR_INVALIDCALL;
  RunPendingWork();
  // User memory has no buffer identity or write count to log, so an active log is marked as having
  // such a draw.
  m_drawLogUser = m_drawLogUser || m_drawLog != nullptr;
  GLenum mode;
  UINT n;
  // The vertex count is needed before PrepareDraw, as it sets how many bytes to upload.
  if (!Primitive(PrimitiveType, PrimitiveCount, &mode, &n)) return D3DERR_INVALIDCALL;
  // As Direct3D: drawing from user memory leaves stream 0 unset.
  if (m_state.streams[0].buffer) SetStreamSource(0, nullptr, 0, 0);
  if (!PrepareDraw(PrimitiveType, PrimitiveCount, static_cast<const uint8_t*>(pData), Stride, n * Stride, &mode,
                   &n))
    return D3DERR_INVALIDCALL;
  // Starts at vertex 0 because the place within the streaming buffer is already in the buffer
  // binding.
  glDrawArrays(mode, 0, (GLsizei)n);
  if (BeginLastPixels(mode, n)) {
    glMultiDrawArrays(GL_POINTS, m_lastEnds.data(), m_lastCounts.data(), (GLsizei)m_lastEnds.size());
    EndLastPixels();
  }
  return D3D_OK;
}

HRESULT CD3D9Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                            UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                            const void* pVertexData, UINT Stride) {
  RunPendingWork();
  m_drawLogUser = m_drawLogUser || m_drawLog != nullptr;
  if (!pIndexData || !pVertexData || Stride == 0 ||
      (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  GLenum mode;
  UINT n;
  if (!Primitive(PrimitiveType, PrimitiveCount, &mode, &n)) return D3DERR_INVALIDCALL;
  if (m_state.streams[0].buffer) SetStreamSource(0, nullptr, 0, 0);
  // Drawing with indexes from user memory leaves the index buffer unset as well as stream 0.
  if (m_state.indices) SetIndices(nullptr);
  // Copies from vertex 0 on, including the part below MinVertexIndex, so the index values fit
  // without a shift: minimum 10, 20 vertices and a stride of 24 give 720 bytes.
  UINT vertexBytes = (MinVertexIndex + NumVertices) * Stride;
  if (!PrepareDraw(PrimitiveType, PrimitiveCount, static_cast<const uint8_t*>(pVertexData), Stride, vertexBytes,
                   &mode, &n))
    return D3DERR_INVALIDCALL;
  UINT isz = IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
  size_t off;
  // Indexes use their own streaming buffer. In the vertices' buffer, an upload that did not fit
  // would replace the storage PrepareDraw has just filled.
  GLuint buf = StreamUpload(1, pIndexData, (size_t)n * isz, &off);
  glVertexArrayElementBuffer(m_vao, buf);
  GLenum itype = isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  glDrawElements(mode, (GLsizei)n, itype, reinterpret_cast<const void*>((uintptr_t)off));
  if (BeginLastPixels(mode, n)) {
    m_lastOffsets.clear();
    // Here the offsets start from where the upload landed in the streaming buffer, so that takes
    // the place of a start index.
    for (int e : m_lastEnds) m_lastOffsets.push_back(reinterpret_cast<const void*>(off + (uintptr_t)e * isz));
    glMultiDrawElements(GL_POINTS, m_lastCounts.data(), itype, m_lastOffsets.data(), (GLsizei)m_lastEnds.size());
    EndLastPixels();
  }
  return D3D_OK;
}
