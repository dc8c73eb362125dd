/*
 * Turns an effect text into linked OpenGL programs and plays its techniques on a Direct3D 9
 * device. D3DXCreateEffect hands the text to Build, whose Lexer and StateList split it into shader
 * sources, sampler states and passes; Build then gathers the uniforms into m_params and links one
 * program per shader pair. Setters store values in m_params and mark them dirty; Upload sends them
 * on when BeginPass or CommitChanges runs. Calls nest as Begin, BeginPass, CommitChanges, EndPass,
 * End, guarded by m_begun and m_pass. Handles point at names inside m_params and m_techniques, so
 * neither vector may change after Build.
 */
#include "platform/d3dx9/D3DXEffect.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>

// Must come before the include: it makes glcorearb.h declare the gl functions themselves and not
// just their pointer types.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9ShaderCode.h"
#include "platform/d3d9/D3D9StateBlock.h"
#include "platform/d3dx9/D3DXBuffer.h"
#include "platform/d3dx9/D3DXTextureLoader.h"

namespace {

// ---- Names of states and values in pass and sampler blocks ----

enum ValueKind { vNum, vFloat, vBool, vBlend, vCull, vCmp, vFill, vShade, vBlendOp, vStencilOp, vFog, vZB, vAddress, vFilter };

// One assignable state: kind selects which words of kValues, or which number format, ParseValue
// accepts for it.
struct StateName {
  const char* name;
  DWORD state;
  ValueKind kind;
};

// Names are upper case and carry no D3DRS_ prefix, because StateList compares them with the result
// of Bare.
const StateName kRenderStates[] = {
    {"ZENABLE", D3DRS_ZENABLE, vZB}, {"FILLMODE", D3DRS_FILLMODE, vFill}, {"SHADEMODE", D3DRS_SHADEMODE, vShade},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, vBool}, {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, vBool},
    {"LASTPIXEL", D3DRS_LASTPIXEL, vBool}, {"SRCBLEND", D3DRS_SRCBLEND, vBlend},
    {"DESTBLEND", D3DRS_DESTBLEND, vBlend}, {"CULLMODE", D3DRS_CULLMODE, vCull}, {"ZFUNC", D3DRS_ZFUNC, vCmp},
    {"ALPHAREF", D3DRS_ALPHAREF, vNum}, {"ALPHAFUNC", D3DRS_ALPHAFUNC, vCmp},
    {"DITHERENABLE", D3DRS_DITHERENABLE, vBool}, {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, vBool},
    {"FOGENABLE", D3DRS_FOGENABLE, vBool}, {"SPECULARENABLE", D3DRS_SPECULARENABLE, vBool},
    {"FOGCOLOR", D3DRS_FOGCOLOR, vNum}, {"FOGTABLEMODE", D3DRS_FOGTABLEMODE, vFog},
    {"FOGSTART", D3DRS_FOGSTART, vFloat}, {"FOGEND", D3DRS_FOGEND, vFloat}, {"FOGDENSITY", D3DRS_FOGDENSITY, vFloat},
    {"STENCILENABLE", D3DRS_STENCILENABLE, vBool}, {"STENCILFAIL", D3DRS_STENCILFAIL, vStencilOp},
    {"STENCILZFAIL", D3DRS_STENCILZFAIL, vStencilOp}, {"STENCILPASS", D3DRS_STENCILPASS, vStencilOp},
    {"STENCILFUNC", D3DRS_STENCILFUNC, vCmp}, {"STENCILREF", D3DRS_STENCILREF, vNum},
    {"STENCILMASK", D3DRS_STENCILMASK, vNum}, {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, vNum},
    {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, vNum}, {"CLIPPING", D3DRS_CLIPPING, vBool},
    {"LIGHTING", D3DRS_LIGHTING, vBool}, {"AMBIENT", D3DRS_AMBIENT, vNum},
    {"FOGVERTEXMODE", D3DRS_FOGVERTEXMODE, vFog}, {"COLORVERTEX", D3DRS_COLORVERTEX, vBool},
    {"NORMALIZENORMALS", D3DRS_NORMALIZENORMALS, vBool}, {"CLIPPLANEENABLE", D3DRS_CLIPPLANEENABLE, vNum},
    {"POINTSIZE", D3DRS_POINTSIZE, vFloat}, {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, vNum},
    {"BLENDOP", D3DRS_BLENDOP, vBlendOp}, {"SCISSORTESTENABLE", D3DRS_SCISSORTESTENABLE, vBool},
    {"SLOPESCALEDEPTHBIAS", D3DRS_SLOPESCALEDEPTHBIAS, vFloat}, {"DEPTHBIAS", D3DRS_DEPTHBIAS, vFloat},
    {"SEPARATEALPHABLENDENABLE", D3DRS_SEPARATEALPHABLENDENABLE, vBool},
    {"SRCBLENDALPHA", D3DRS_SRCBLENDALPHA, vBlend}, {"DESTBLENDALPHA", D3DRS_DESTBLENDALPHA, vBlend},
    {"BLENDOPALPHA", D3DRS_BLENDOPALPHA, vBlendOp}, {"BLENDFACTOR", D3DRS_BLENDFACTOR, vNum},
    {"WRAP0", D3DRS_WRAP0, vNum}, {"WRAP1", D3DRS_WRAP1, vNum},
};

const StateName kSamplerStates[] = {
    {"ADDRESSU", D3DSAMP_ADDRESSU, vAddress}, {"ADDRESSV", D3DSAMP_ADDRESSV, vAddress},
    {"ADDRESSW", D3DSAMP_ADDRESSW, vAddress}, {"BORDERCOLOR", D3DSAMP_BORDERCOLOR, vNum},
    {"MAGFILTER", D3DSAMP_MAGFILTER, vFilter}, {"MINFILTER", D3DSAMP_MINFILTER, vFilter},
    {"MIPFILTER", D3DSAMP_MIPFILTER, vFilter}, {"MIPMAPLODBIAS", D3DSAMP_MIPMAPLODBIAS, vFloat},
    {"MAXMIPLEVEL", D3DSAMP_MAXMIPLEVEL, vNum}, {"MAXANISOTROPY", D3DSAMP_MAXANISOTROPY, vNum},
};

// The kind is part of the key because one word has different values: ZERO is 1 as a blend factor
// but 2 as a stencil operation, and NONE is 1 for culling but 0 for fog and filters.
struct ValueName {
  ValueKind kind;
  const char* name;
  DWORD value;
};

const ValueName kValues[] = {
    {vBool, "TRUE", 1}, {vBool, "FALSE", 0}, {vZB, "TRUE", 1}, {vZB, "FALSE", 0}, {vZB, "USEW", 2},
    {vBlend, "ZERO", 1}, {vBlend, "ONE", 2}, {vBlend, "SRCCOLOR", 3}, {vBlend, "INVSRCCOLOR", 4},
    {vBlend, "SRCALPHA", 5}, {vBlend, "INVSRCALPHA", 6}, {vBlend, "DESTALPHA", 7}, {vBlend, "INVDESTALPHA", 8},
    {vBlend, "DESTCOLOR", 9}, {vBlend, "INVDESTCOLOR", 10}, {vBlend, "SRCALPHASAT", 11},
    {vBlend, "BOTHSRCALPHA", 12}, {vBlend, "BOTHINVSRCALPHA", 13}, {vBlend, "BLENDFACTOR", 14},
    {vBlend, "INVBLENDFACTOR", 15}, {vCull, "NONE", 1}, {vCull, "CW", 2}, {vCull, "CCW", 3},
    {vCmp, "NEVER", 1}, {vCmp, "LESS", 2}, {vCmp, "EQUAL", 3}, {vCmp, "LESSEQUAL", 4}, {vCmp, "GREATER", 5},
    {vCmp, "NOTEQUAL", 6}, {vCmp, "GREATEREQUAL", 7}, {vCmp, "ALWAYS", 8}, {vFill, "POINT", 1},
    {vFill, "WIREFRAME", 2}, {vFill, "SOLID", 3}, {vShade, "FLAT", 1}, {vShade, "GOURAUD", 2},
    {vShade, "PHONG", 3}, {vBlendOp, "ADD", 1}, {vBlendOp, "SUBTRACT", 2}, {vBlendOp, "REVSUBTRACT", 3},
    {vBlendOp, "MIN", 4}, {vBlendOp, "MAX", 5}, {vStencilOp, "KEEP", 1}, {vStencilOp, "ZERO", 2},
    {vStencilOp, "REPLACE", 3}, {vStencilOp, "INCRSAT", 4}, {vStencilOp, "DECRSAT", 5},
    {vStencilOp, "INVERT", 6}, {vStencilOp, "INCR", 7}, {vStencilOp, "DECR", 8}, {vFog, "NONE", 0},
    {vFog, "EXP", 1}, {vFog, "EXP2", 2}, {vFog, "LINEAR", 3}, {vAddress, "WRAP", 1}, {vAddress, "MIRROR", 2},
    {vAddress, "CLAMP", 3}, {vAddress, "BORDER", 4}, {vAddress, "MIRRORONCE", 5}, {vFilter, "NONE", 0},
    {vFilter, "POINT", 1}, {vFilter, "LINEAR", 2}, {vFilter, "ANISOTROPIC", 3},
};

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a signed char gives for
  // bytes above 127.
  for (char& c : s) c = (char)toupper((unsigned char)c);
  return s;
}

// Drops a Direct3D prefix such as "D3DRS_" or "D3DBLEND_".
std::string Bare(const std::string& s) {
  // D3DBLEND_ONE becomes ONE and d3drs_zenable becomes ZENABLE. A name that does not begin with
  // D3D keeps its underscores.
  std::string u = Upper(s);
  if (u.rfind("D3D", 0) == 0) {
    size_t us = u.find('_');
    if (us != std::string::npos) u = u.substr(us + 1);
  }
  return u;
}

// Converts one value token to the DWORD that the device call takes. Names of the given kind are
// tried first, then plain integers, so SRCBLEND accepts SRCALPHA, D3DBLEND_SRCALPHA or 5 alike.
bool ParseValue(ValueKind kind, const std::string& text, DWORD* out) {
  std::string u = Bare(text);
  if (kind == vFloat) {
    char* end = nullptr;
    float f = strtof(text.c_str(), &end);
    if (!end || *end) return false;
    // Float states travel through a DWORD as their bit pattern, not as a rounded integer: 0.5 is
    // stored as 0x3F000000.
    memcpy(out, &f, 4);
    return true;
  }
  for (const auto& v : kValues)
    if (v.kind == kind && u == v.name) return *out = v.value, true;
  if (kind == vNum || kind == vBool) {
    if (u == "TRUE") return *out = 1, true;
    if (u == "FALSE") return *out = 0, true;
  }
  char* end = nullptr;
  // Base 0 takes decimal, 0x hexadecimal and leading-zero octal. The long long holds a full 32-bit
  // colour such as 0xFFFFFFFF, and -1 wraps to the same value in the DWORD.
  long long n = strtoll(text.c_str(), &end, 0);
  if (!end || *end || text.empty()) return false;
  *out = (DWORD)n;
  return true;
}

// ---- Tokens ----

struct Lexer {
  // Held by reference, so the text must outlive the lexer.
  const std::string& s;
  size_t p = 0;
  int line = 1;
  std::string error;

  explicit Lexer(const std::string& text) : s(text) {}

  // Moves past white space and both comment styles, looping because a comment may be followed by
  // more of either. Each newline passed is counted, since error messages and the shaders' line
  // directives rely on line.
  void Skip() {
    for (;;) {
      while (p < s.size() && isspace((unsigned char)s[p])) {
        if (s[p] == '\n') ++line;
        ++p;
      }
      if (p + 1 < s.size() && s[p] == '/' && s[p + 1] == '/') {
        while (p < s.size() && s[p] != '\n') ++p;
        continue;
      }
      if (p + 1 < s.size() && s[p] == '/' && s[p + 1] == '*') {
        size_t e = s.find("*/", p + 2);
        // An unclosed block comment runs to the end of the text, so the parser sees it as end of
        // file.
        size_t stop = e == std::string::npos ? s.size() : e + 2;
        for (size_t i = p; i < stop; ++i)
          if (s[i] == '\n') ++line;
        p = stop;
        continue;
      }
      return;
    }
  }
  bool AtEnd() {
    Skip();
    return p >= s.size();
  }
  // A word, a number or a single punctuation character.
  std::string Next() {
    Skip();
    // The empty string marks the end of the text; no real token is empty, so callers test for it.
    if (p >= s.size()) return "";
    size_t b = p;
    char c = s[p];
    // Signs and dots belong to words, so -0.5 and 1e-3 each arrive as one token. It also means
    // that a-b is a single word, not three tokens.
    if (isalnum((unsigned char)c) || c == '_' || c == '-' || c == '.' || c == '+') {
      while (p < s.size() && (isalnum((unsigned char)s[p]) || s[p] == '_' || s[p] == '.' || s[p] == '-' || s[p] == '+'))
        ++p;
      return s.substr(b, p - b);
    }
    if (s.compare(p, 3, "<<<") == 0) {
      p += 3;
      return "<<<";
    }
    ++p;
    return std::string(1, c);
  }
  // Consumes a token even when it does not match, so after a failure the caller has to stop rather
  // than try another alternative.
  bool Expect(const char* t) {
    std::string n = Next();
    if (n == t) return true;
    Error(std::string("'") + t + "' expected, found '" + n + "'");
    return false;
  }
  void Error(const std::string& what) {
    // The first error is kept. Callers may add a more general message after Expect has failed, and
    // that one must not hide the precise cause.
    if (error.empty()) error = "Shaders(" + std::to_string(line) + "): error: " + what;
  }
  // The raw text after "<<<" up to ">>>"; the line number is kept for the
  // shader compiler's messages.
  bool Raw(std::string* out, int* firstLine) {
    if (!Expect("<<<")) return false;
    size_t e = s.find(">>>", p);
    if (e == std::string::npos) {
      Error("source block without '>>>'");
      return false;
    }
    *firstLine = line;
    *out = s.substr(p, e - p);
    // The line count moves on only after firstLine was taken, so firstLine stays at the line
    // holding the opening marker, where the raw text begins.
    for (size_t i = p; i < e; ++i)
      if (s[i] == '\n') ++line;
    p = e + 3;
    return true;
  }
  static bool IsName(const std::string& t) {
    return !t.empty() && (isalpha((unsigned char)t[0]) || t[0] == '_');
  }
};

// A shader source with the line of the effect text at which it starts.
struct Source {
  std::string text;
  int line = 1;
};

// "name = value;" lists until "}".
bool StateList(Lexer& lx, const StateName* table, size_t n, std::vector<std::pair<DWORD, DWORD>>* out,
               std::string* vs, std::string* ps) {
  // Appends state and value pairs in the order written, so when a state is repeated the later one
  // is applied last. Sampler blocks pass null for vs and ps; there a VERTEXSHADER key is looked up
  // as an ordinary state and rejected. Every failing return has first recorded an error in the
  // lexer, which Build relies on.
  for (;;) {
    std::string key = lx.Next();
    if (key == "}") return true;
    if (key.empty()) return lx.Error("'}' expected at end of file"), false;
    if (!Lexer::IsName(key)) return lx.Error("state name expected, found '" + key + "'"), false;
    if (!lx.Expect("=")) return false;
    std::string value = lx.Next();
    if (value.empty() || value == ";") return lx.Error("value expected for '" + key + "'"), false;
    if (!lx.Expect(";")) return false;
    std::string u = Upper(key);
    if (vs && u == "VERTEXSHADER") {
      *vs = value;
      continue;
    }
    if (ps && u == "PIXELSHADER") {
      *ps = value;
      continue;
    }
    u = Bare(key);
    const StateName* st = nullptr;
    for (size_t i = 0; i < n; ++i)
      if (u == table[i].name) st = &table[i];
    if (!st) return lx.Error("unknown state '" + key + "'"), false;
    DWORD v;
    if (!ParseValue(st->kind, value, &v)) return lx.Error("bad value '" + value + "' for '" + key + "'"), false;
    out->emplace_back(st->state, v);
  }
}

}  // namespace

// The effect holds a device reference for its whole life, as its programs can be deleted only
// while the device's context exists.
CD3DXEffect::CD3DXEffect(CD3D9Device* device) : m_device(device) { m_device->AddRef(); }

CD3DXEffect::~CD3DXEffect() {
  if (m_saved) m_saved->Release();
  for (auto& p : m_params)
    if (p.texture) p.texture->Release();
  // glDeleteProgram acts on the current context, so the device's context is made current first,
  // and the device reference is dropped last.
  m_device->MakeCurrent();
  for (unsigned prog : m_programs) glDeleteProgram(prog);
  m_device->Release();
}

HRESULT CD3DXEffect::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_device;
  m_device->AddRef();
  return D3D_OK;
}

// Works in four stages: parse the text, build the shared source head, collect parameters, link
// programs. It returns false with the message in errors; code is then D3DXERR_INVALIDDATA for a
// text that does not parse or has no technique, and E_FAIL for shader or sampler-count errors.
bool CD3DXEffect::Build(const std::string& text, const D3DXMACRO* defines, std::string* errors, HRESULT* code) {
  *code = D3DXERR_INVALIDDATA;
  Lexer lx(text);
  Source common;
  std::map<std::string, Source> vertex, pixel;
  std::map<std::string, std::vector<std::pair<DWORD, DWORD>>> samplers;
  while (!lx.AtEnd()) {
    std::string kw = lx.Next();
    if (kw == "common") {
      if (!lx.Raw(&common.text, &common.line)) break;
    } else if (kw == "vertexshader" || kw == "pixelshader") {
      std::string name = lx.Next();
      if (!Lexer::IsName(name)) {
        lx.Error("shader name expected");
        break;
      }
      Source src;
      if (!lx.Raw(&src.text, &src.line)) break;
      (kw == "vertexshader" ? vertex : pixel)[name] = src;
    } else if (kw == "sampler") {
      std::string name = lx.Next();
      if (!Lexer::IsName(name) || !lx.Expect("{")) {
        lx.Error("sampler name and '{' expected");
        break;
      }
      // Indexing by name creates the list on first use, so two sampler blocks of the same name add
      // up to one list.
      if (!StateList(lx, kSamplerStates, std::size(kSamplerStates), &samplers[name], nullptr, nullptr)) break;
    } else if (kw == "technique") {
      Technique t;
      t.name = lx.Next();
      if (!Lexer::IsName(t.name) || !lx.Expect("{")) {
        lx.Error("technique name and '{' expected");
        break;
      }
      bool ok = true;
      for (;;) {
        std::string w = lx.Next();
        if (w == "}") break;
        if (w != "pass") {
          lx.Error(w.empty() ? "'}' expected at end of file" : "'pass' expected, found '" + w + "'");
          ok = false;
          break;
        }
        Pass pass;
        std::string n = lx.Next();
        // The pass name is optional: both "pass {" and "pass P0 {" are accepted.
        if (n != "{") {
          pass.name = n;
          if (!lx.Expect("{")) {
            ok = false;
            break;
          }
        }
        if (!StateList(lx, kRenderStates, std::size(kRenderStates), &pass.states, &pass.vs, &pass.ps)) {
          ok = false;
          break;
        }
        // Both shaders must already have been read, so shader blocks have to stand before the
        // techniques using them. A pass that leaves one out fails here too, since its name is
        // empty.
        if (!vertex.count(pass.vs) || !pixel.count(pass.ps)) {
          lx.Error("pass of '" + t.name + "' names a missing shader");
          ok = false;
          break;
        }
        t.passes.push_back(std::move(pass));
      }
      if (!ok) break;
      m_techniques.push_back(std::move(t));
    } else {
      lx.Error("unexpected '" + kw + "'");
      break;
    }
  }
  // Each early break above has left an error in the lexer, so this one test catches them all.
  if (!lx.error.empty()) {
    *errors = lx.error;
    return false;
  }
  if (m_techniques.empty()) {
    *errors = "Shaders: error: no technique";
    return false;
  }
  // Macros become #defines at the top of the shared block.
  std::string head;
  // The list ends at an entry with a null Name. A null Definition gives an empty macro. These
  // lines come before the line directive, so they do not shift the line numbers of the common
  // block.
  for (const D3DXMACRO* m = defines; m && m->Name; ++m)
    head += std::string("#define ") + m->Name + " " + (m->Definition ? m->Definition : "") + "\n";
  std::string commonText = head + "#line " + std::to_string(common.line) + "\n" + common.text;
  // Parameters: the uniform declarations of every source.
  static const std::regex kUniform(
      R"(uniform\s+(float|vec2|vec3|vec4|mat4|int|bool|sampler2D)\s+([A-Za-z_][A-Za-z0-9_]*)\s*(\[\s*([0-9]+)\s*\])?\s*;)");
  // Adds a parameter for each uniform name not seen before, with zeroed storage. Group 1 is the
  // type, group 2 the name and group 4 the array size: "uniform vec3 dir[4];" gives 3 components,
  // count 4 and 12 floats. The match is textual, so a declaration inside a comment is collected
  // too.
  auto collect = [&](const std::string& src) {
    for (std::sregex_iterator it(src.begin(), src.end(), kUniform), end; it != end; ++it) {
      std::string name = (*it)[2];
      bool known = false;
      for (auto& p : m_params) known |= p.name == name;
      // The first declaration decides type and count. Common is searched first, then the vertex
      // and the pixel shaders, because a uniform shared by both stages must become one parameter.
      if (known) continue;
      Param p;
      p.name = name;
      std::string type = (*it)[1];
      p.count = (*it)[4].matched ? std::max(1, atoi((*it)[4].str().c_str())) : 1;
      p.kind = type == "int" ? kInt : type == "bool" ? kBool : type == "sampler2D" ? kSampler : kFloat;
      p.components = type == "vec2" ? 2 : type == "vec3" ? 3 : type == "vec4" ? 4 : type == "mat4" ? 16 : 1;
      if (p.kind == kFloat) p.f.assign((size_t)p.components * p.count, 0.0f);
      else p.i.assign((size_t)p.count, 0);
      m_params.push_back(std::move(p));
    }
  };
  collect(common.text);
  for (auto& kv : vertex) collect(kv.second.text);
  for (auto& kv : pixel) collect(kv.second.text);
  // Sampler blocks are joined to parameters by name. This waits until all sources are collected,
  // as a block may stand before the shader that declares its sampler.
  for (auto& p : m_params) {
    if (p.kind != kSampler) continue;
    auto it = samplers.find(p.name);
    if (it != samplers.end()) p.samplerStates = it->second;
  }
  // Programs, one per distinct pair of shaders.
  m_device->MakeCurrent();
  // Keeps results by shader pair, so passes using the same two shaders share a program. A failed
  // pair is stored as 0 and is therefore reported once, not for every pass.
  std::map<std::pair<std::string, std::string>, unsigned> built;
  std::string log;
  for (auto& t : m_techniques) {
    for (auto& pass : t.passes) {
      auto key = std::make_pair(pass.vs, pass.ps);
      auto found = built.find(key);
      if (found == built.end()) {
        const Source& v = vertex[pass.vs];
        const Source& f = pixel[pass.ps];
        std::string vsText = "#line " + std::to_string(v.line) + "\n" + v.text;
        std::string psText = "#line " + std::to_string(f.line) + "\n" + f.text;
        std::string one;
        unsigned prog = D3D9ShaderCode::Build(D3D9ShaderCode::VertexSource(commonText, vsText, true),
                                              D3D9ShaderCode::FragmentSource(commonText, psText), &one);
        if (!prog) log += "technique " + t.name + ", shaders " + pass.vs + "/" + pass.ps + ": " + one + "\n";
        else m_programs.push_back(prog);
        found = built.emplace(key, prog).first;
      }
      pass.program = found->second;
      // A failed pass gets no locations or stages, but building goes on so that the log gathers
      // the errors of all pairs.
      if (!pass.program) continue;
      int nextStage = 0;
      // Fills locations and stages in step with m_params, so index k means the same parameter in
      // all three. Stages go in order to the samplers the program really uses: for a float, an
      // unused sampler and a used sampler, stages becomes -1, -1, 0.
      for (auto& p : m_params) {
        int loc = glGetUniformLocation(pass.program, p.name.c_str());
        pass.locations.push_back(loc);
        int stage = -1;
        if (p.kind == kSampler && loc >= 0) {
          if (nextStage < D3D9_MAX_SAMPLERS) {
            stage = nextStage++;
            // A sampler uniform holds the number of its texture unit. That number never changes
            // later, so it is set once here, and Upload merely binds textures to the stage.
            glProgramUniform1i(pass.program, loc, stage);
          } else {
            log += "technique " + t.name + ", shaders " + pass.vs + "/" + pass.ps + ": more than " +
                   std::to_string(D3D9_MAX_SAMPLERS) + " samplers\n";
          }
        }
        pass.stages.push_back(stage);
      }
    }
  }
  if (!log.empty()) {
    *errors = log;
    *code = E_FAIL;
    return false;
  }
  // The first technique is current until SetTechnique is called. The pointer leads into the
  // vector, which must not grow from here on.
  m_current = &m_techniques[0];
  *code = D3D_OK;
  return true;
}

// Accepts a handle or a plain name. Handles are the c_str pointers of the stored names, so they
// are recognised by address first; otherwise h is read as a zero-terminated string and compared by
// text.
CD3DXEffect::Param* CD3DXEffect::FindParam(D3DXHANDLE h) {
  if (!h) return nullptr;
  for (auto& p : m_params)
    if (p.name.c_str() == h) return &p;
  for (auto& p : m_params)
    if (p.name == h) return &p;
  return nullptr;
}

CD3DXEffect::Technique* CD3DXEffect::FindTechnique(D3DXHANDLE h) {
  if (!h) return nullptr;
  for (auto& t : m_techniques)
    if (t.name.c_str() == h) return &t;
  for (auto& t : m_techniques)
    if (t.name == h) return &t;
  return nullptr;
}

// The parent handle is ignored: names are looked up in one flat list. The result stays valid as
// long as the effect does.
D3DXHANDLE CD3DXEffect::GetParameterByName(D3DXHANDLE, LPCSTR pName) {
  Param* p = FindParam(pName);
  return p ? p->name.c_str() : nullptr;
}

D3DXHANDLE CD3DXEffect::GetTechniqueByName(LPCSTR pName) {
  Technique* t = FindTechnique(pName);
  return t ? t->name.c_str() : nullptr;
}

D3DXHANDLE CD3DXEffect::GetTechnique(UINT Index) {
  return Index < m_techniques.size() ? m_techniques[Index].name.c_str() : nullptr;
}

HRESULT CD3DXEffect::SetTechnique(D3DXHANDLE h) {
  Technique* t = FindTechnique(h);
  // Refused between Begin and End, because the saved state and the open pass belong to the current
  // technique.
  if (!t || m_begun) return D3DERR_INVALIDCALL;
  m_current = t;
  return D3D_OK;
}

D3DXHANDLE CD3DXEffect::GetCurrentTechnique() { return m_current ? m_current->name.c_str() : nullptr; }

HRESULT CD3DXEffect::ValidateTechnique(D3DXHANDLE h) {
  Technique* t = FindTechnique(h);
  if (!t) return D3DERR_INVALIDCALL;
  for (auto& p : t->passes)
    if (!p.program) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Searches from the technique after h, or from the first when h is null. When none is left, pNext
// becomes null and the result is S_FALSE, which SUCCEEDED also accepts, so callers should test the
// handle.
HRESULT CD3DXEffect::FindNextValidTechnique(D3DXHANDLE h, D3DXHANDLE* pNext) {
  if (!pNext) return D3DERR_INVALIDCALL;
  size_t start = 0;
  if (h) {
    Technique* t = FindTechnique(h);
    if (!t) return D3DERR_INVALIDCALL;
    // The pointer difference is the index of h; adding one steps past it, so passing each result
    // back in walks the list to its end.
    start = (size_t)(t - m_techniques.data()) + 1;
  }
  for (size_t i = start; i < m_techniques.size(); ++i)
    if (SUCCEEDED(ValidateTechnique(m_techniques[i].name.c_str()))) {
      *pNext = m_techniques[i].name.c_str();
      return D3D_OK;
    }
  *pNext = nullptr;
  return S_FALSE;
}

HRESULT CD3DXEffect::Begin(UINT* pPasses, DWORD Flags) {
  if (!m_current || m_begun) return D3DERR_INVALIDCALL;
  if (!(Flags & D3DXFX_DONOTSAVESTATE)) {
    // Only what the technique's passes and samplers change is put back by End.
    D3D9StateMask mask;
    for (auto& pass : m_current->passes)
      for (auto& st : pass.states) mask.rs.set(st.first);
    if (!(Flags & D3DXFX_DONOTSAVESAMPLERSTATE))
      for (auto& pass : m_current->passes)
        for (size_t k = 0; k < m_params.size() && k < pass.stages.size(); ++k) {
          const int stage = pass.stages[k];
          if (stage < 0 || stage >= D3D9_MAX_SAMPLERS) continue;
          mask.textures.set((size_t)stage);
          // The sampler bits form one flat row, D3DSAMP_COUNT for each stage, so a state's bit is
          // stage * D3DSAMP_COUNT + state.
          for (auto& st : m_params[k].samplerStates) mask.samp.set((size_t)stage * D3DSAMP_COUNT + st.first);
        }
    auto* block = new CD3D9StateBlock(m_device, mask);
    block->Capture();
    // The effect owns this block until End, OnLostDevice or the destructor releases it. With
    // D3DXFX_DONOTSAVESTATE m_saved stays null and End restores nothing.
    m_saved = block;
  }
  m_begun = true;
  if (pPasses) *pPasses = (UINT)m_current->passes.size();
  return D3D_OK;
}

// Sends parameters to the program of the pass: all of them when a pass begins, since uniform
// values belong to a program and another one may hold old values, or just the dirty ones for
// CommitChanges.
void CD3DXEffect::Upload(Pass& pass, bool all) {
  for (size_t k = 0; k < m_params.size(); ++k) {
    Param& p = m_params[k];
    if (!all && !p.dirty) continue;
    if (p.kind == kSampler) {
      const int stage = k < pass.stages.size() ? pass.stages[k] : -1;
      // The program of this pass does not use the sampler, so no device stage is touched.
      if (stage < 0) continue;
      m_device->SetTexture((DWORD)stage, p.texture);
      for (auto& st : p.samplerStates) m_device->SetSamplerState((DWORD)stage, (D3DSAMPLERSTATETYPE)st.first, st.second);
      continue;
    }
    int loc = k < pass.locations.size() ? pass.locations[k] : -1;
    if (loc < 0) continue;
    GLsizei n = (GLsizei)p.count;
    // Int and bool parameters both go up as integers; OpenGL turns any non-zero value into true
    // for a bool uniform.
    if (p.kind != kFloat) {
      glProgramUniform1iv(pass.program, loc, n, p.i.data());
      continue;
    }
    switch (p.components) {
      case 1: glProgramUniform1fv(pass.program, loc, n, p.f.data()); break;
      case 2: glProgramUniform2fv(pass.program, loc, n, p.f.data()); break;
      case 3: glProgramUniform3fv(pass.program, loc, n, p.f.data()); break;
      case 4: glProgramUniform4fv(pass.program, loc, n, p.f.data()); break;
      // Row-major Direct3D matrices, transposed on upload so that shaders compute p * M.
      default: glProgramUniformMatrix4fv(pass.program, loc, n, GL_TRUE, p.f.data()); break;
    }
  }
  // Flags are cleared even for parameters this pass does not use. Nothing is lost, because the
  // next BeginPass uploads everything regardless of them.
  for (auto& p : m_params) p.dirty = false;
}

HRESULT CD3DXEffect::BeginPass(UINT Pass) {
  // Fails outside Begin and End, while another pass is open, and for an index past the last pass.
  if (!m_begun || m_pass || Pass >= m_current->passes.size()) return D3DERR_INVALIDCALL;
  m_pass = &m_current->passes[Pass];
  if (!m_pass->program) {
    // Put back to null so that a failed call does not count as an open pass.
    m_pass = nullptr;
    return D3DERR_INVALIDCALL;
  }
  for (auto& st : m_pass->states) m_device->SetRenderState((D3DRENDERSTATETYPE)st.first, st.second);
  m_device->MakeCurrent();
  // Makes the device draw with the effect's program until EndPass sets the override to 0.
  m_device->SetProgramOverride(m_pass->program);
  Upload(*m_pass, true);
  return D3D_OK;
}

// Needed after a setter is called inside an open pass: the new value stays in m_params until this
// call sends it.
HRESULT CD3DXEffect::CommitChanges() {
  if (!m_pass) return D3DERR_INVALIDCALL;
  m_device->MakeCurrent();
  Upload(*m_pass, false);
  return D3D_OK;
}

// Ends the use of the program only. Render states set by the pass stay on the device until End
// applies the saved block.
HRESULT CD3DXEffect::EndPass() {
  if (!m_pass) return D3DERR_INVALIDCALL;
  m_device->SetProgramOverride(0);
  m_pass = nullptr;
  return D3D_OK;
}

HRESULT CD3DXEffect::End() {
  if (!m_begun) return D3DERR_INVALIDCALL;
  // A pass left open is closed first, so the program override does not outlast the effect.
  if (m_pass) EndPass();
  m_begun = false;
  if (m_saved) {
    m_saved->Apply();
    m_saved->Release();
    m_saved = nullptr;
  }
  return D3D_OK;
}

// Video-memory textures held by parameters and the saved state block would
// keep the device from being reset: they are let go, and the program sets the
// textures again after the reset.
HRESULT CD3DXEffect::OnLostDevice() {
  if (m_saved) {
    m_saved->Release();
    m_saved = nullptr;
  }
  for (auto& p : m_params) {
    // The type is tested before the cast below, which is valid only for plain 2D textures.
    if (!p.texture || p.texture->GetType() != D3DRTYPE_TEXTURE) continue;
    D3DSURFACE_DESC d;
    if (SUCCEEDED(static_cast<IDirect3DTexture9*>(p.texture)->GetLevelDesc(0, &d)) && d.Pool == D3DPOOL_DEFAULT) {
      p.texture->Release();
      p.texture = nullptr;
      // Marks the cleared texture as changed, so a CommitChanges in an open pass also passes the
      // null on to the device.
      p.dirty = true;
    }
  }
  return D3D_OK;
}

// The shared path of most numeric setters. Input beyond the parameter's size is dropped, and input
// that is too short leaves the remaining values as they were. With wholeElements the data is a row
// of 4-component vectors; otherwise it is tightly packed.
HRESULT CD3DXEffect::SetFloats(D3DXHANDLE h, const float* v, size_t n, bool wholeElements) {
  Param* p = FindParam(h);
  if (!p || !v) return D3DERR_INVALIDCALL;
  if (p->kind == kSampler) return D3DERR_INVALIDCALL;
  if (p->kind != kFloat) {
    // Converts each float by cutting off the fraction, so 2.7 is stored as 2.
    for (size_t k = 0; k < std::min(n, p->i.size()); ++k) p->i[k] = (int)v[k];
  } else if (wholeElements && p->components < 4 && n % 4 == 0) {
    // Vectors given as 4 components fill smaller elements with their leading ones.
    for (size_t e = 0; e < std::min(n / 4, (size_t)p->count); ++e)
      for (int c = 0; c < p->components; ++c) p->f[e * p->components + c] = v[e * 4 + c];
  } else {
    memcpy(p->f.data(), v, std::min(n, p->f.size()) * sizeof(float));
  }
  p->dirty = true;
  return D3D_OK;
}

HRESULT CD3DXEffect::SetValue(D3DXHANDLE h, LPCVOID pData, UINT Bytes) {
  Param* p = FindParam(h);
  if (!p || !pData) return D3DERR_INVALIDCALL;
  if (p->kind == kSampler) {
    if (Bytes < sizeof(void*)) return D3DERR_INVALIDCALL;
    // For a sampler, pData points to a texture pointer, not to the texture; SetTexture then
    // handles the reference counts.
    return SetTexture(h, *static_cast<IDirect3DBaseTexture9* const*>(pData));
  }
  // Bytes are copied without conversion, so the caller must supply floats for float parameters and
  // 32-bit integers for int and bool ones. The size is limited to the storage.
  if (p->kind == kFloat) memcpy(p->f.data(), pData, std::min<size_t>(Bytes, p->f.size() * 4));
  else memcpy(p->i.data(), pData, std::min<size_t>(Bytes, p->i.size() * 4));
  p->dirty = true;
  return D3D_OK;
}

HRESULT CD3DXEffect::GetValue(D3DXHANDLE h, LPVOID pData, UINT Bytes) {
  Param* p = FindParam(h);
  // Samplers are refused here although SetValue takes them; GetTexture is the way to read them, as
  // it also adds a reference.
  if (!p || !pData || p->kind == kSampler) return D3DERR_INVALIDCALL;
  if (p->kind == kFloat) memcpy(pData, p->f.data(), std::min<size_t>(Bytes, p->f.size() * 4));
  else memcpy(pData, p->i.data(), std::min<size_t>(Bytes, p->i.size() * 4));
  return D3D_OK;
}

HRESULT CD3DXEffect::SetBool(D3DXHANDLE h, BOOL b) {
  // Any non-zero BOOL is stored as exactly 1, whether the parameter holds floats or integers.
  float v = b ? 1.0f : 0.0f;
  return SetFloats(h, &v, 1, false);
}

HRESULT CD3DXEffect::GetBool(D3DXHANDLE h, BOOL* pb) {
  Param* p = FindParam(h);
  if (!p || !pb || p->kind == kSampler) return D3DERR_INVALIDCALL;
  *pb = p->kind == kFloat ? p->f[0] != 0.0f : p->i[0] != 0;
  return D3D_OK;
}

// Stores the integer directly instead of going through SetFloats, because a float cannot hold
// every int: 16777217 would become 16777216.
HRESULT CD3DXEffect::SetInt(D3DXHANDLE h, INT n) {
  Param* p = FindParam(h);
  if (!p || p->kind == kSampler) return D3DERR_INVALIDCALL;
  if (p->kind == kFloat) p->f[0] = (float)n;
  else p->i[0] = n;
  p->dirty = true;
  return D3D_OK;
}

HRESULT CD3DXEffect::GetInt(D3DXHANDLE h, INT* pn) {
  Param* p = FindParam(h);
  if (!p || !pn || p->kind == kSampler) return D3DERR_INVALIDCALL;
  *pn = p->kind == kFloat ? (INT)p->f[0] : p->i[0];
  return D3D_OK;
}

HRESULT CD3DXEffect::SetFloat(D3DXHANDLE h, FLOAT f) { return SetFloats(h, &f, 1, false); }

HRESULT CD3DXEffect::GetFloat(D3DXHANDLE h, FLOAT* pf) {
  Param* p = FindParam(h);
  if (!p || !pf || p->kind == kSampler) return D3DERR_INVALIDCALL;
  *pf = p->kind == kFloat ? p->f[0] : (float)p->i[0];
  return D3D_OK;
}

HRESULT CD3DXEffect::SetFloatArray(D3DXHANDLE h, const FLOAT* pf, UINT Count) {
  return SetFloats(h, pf, Count, false);
}

// Passing wholeElements lets a vector set a smaller parameter: a vec2 takes x and y, a float takes
// x.
HRESULT CD3DXEffect::SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) {
  return SetFloats(h, reinterpret_cast<const float*>(v), 4, true);
}

HRESULT CD3DXEffect::GetVector(D3DXHANDLE h, D3DXVECTOR4* v) {
  Param* p = FindParam(h);
  if (!p || !v || p->kind != kFloat) return D3DERR_INVALIDCALL;
  // Components the parameter lacks read as 0, so a vec2 holding 3, 4 gives 3, 4, 0, 0. For arrays
  // and matrices the first four floats are returned.
  float out[4] = {0, 0, 0, 0};
  for (int c = 0; c < std::min(4, p->components); ++c) out[c] = p->f[c];
  *v = D3DXVECTOR4(out);
  return D3D_OK;
}

HRESULT CD3DXEffect::SetVectorArray(D3DXHANDLE h, const D3DXVECTOR4* v, UINT Count) {
  // Count is widened before the multiplication so that the product cannot wrap in 32 bits.
  return SetFloats(h, reinterpret_cast<const float*>(v), (size_t)Count * 4, true);
}

HRESULT CD3DXEffect::SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) {
  Param* p = FindParam(h);
  // Checked here because SetFloats would accept 16 floats for any numeric parameter and fill, say,
  // a vec4 with the first row.
  if (!p || !m || p->kind != kFloat || p->components != 16) return D3DERR_INVALIDCALL;
  return SetFloats(h, &m->_11, 16, false);
}

HRESULT CD3DXEffect::GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) {
  Param* p = FindParam(h);
  if (!p || !m || p->kind != kFloat || p->components != 16) return D3DERR_INVALIDCALL;
  *m = D3DXMATRIX(p->f.data());
  return D3D_OK;
}

HRESULT CD3DXEffect::SetMatrixArray(D3DXHANDLE h, const D3DXMATRIX* m, UINT Count) {
  Param* p = FindParam(h);
  if (!p || !m || p->kind != kFloat || p->components != 16) return D3DERR_INVALIDCALL;
  std::vector<float> v((size_t)Count * 16);
  // Each matrix takes 64 bytes, 16 floats of 4 bytes, and matrix k starts at float 16 * k.
  // SetFloats drops matrices beyond the array's size.
  for (UINT k = 0; k < Count; ++k) memcpy(&v[k * 16], &m[k]._11, 64);
  return SetFloats(h, v.data(), v.size(), false);
}

HRESULT CD3DXEffect::SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* pTexture) {
  Param* p = FindParam(h);
  if (!p || p->kind != kSampler) return D3DERR_INVALIDCALL;
  // The new reference is taken before the old one is dropped: if the same texture is set again and
  // the effect holds its last reference, releasing first would destroy it.
  if (pTexture) pTexture->AddRef();
  if (p->texture) p->texture->Release();
  p->texture = pTexture;
  p->dirty = true;
  return D3D_OK;
}

HRESULT CD3DXEffect::GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** pp) {
  Param* p = FindParam(h);
  if (!p || !pp || p->kind != kSampler) return D3DERR_INVALIDCALL;
  *pp = p->texture;
  // The caller receives its own reference and has to release it; the effect keeps the one it
  // holds.
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

// ---- Creation ----

HRESULT D3DXCreateEffect(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataLen, const D3DXMACRO* pDefines,
                         LPD3DXINCLUDE, DWORD, ID3DXEffectPool*, ID3DXEffect** ppEffect,
                         ID3DXBuffer** ppCompilationErrors) {
  // Both outputs are cleared before any check can fail, so the caller never finds stale pointers
  // in them. The include, flags and pool arguments are ignored.
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!ppEffect) return D3DERR_INVALIDCALL;
  *ppEffect = nullptr;
  CD3D9Device* dev = D3D9DeviceFrom(pDevice);
  if (!dev || !pSrcData) return D3DERR_INVALIDCALL;
  std::string text(static_cast<const char*>(pSrcData), SrcDataLen);
  // A text effect holds no zero bytes but an optional terminator.
  size_t zero = text.find('\0');
  // Without the cut, the parser would meet the zero byte as an unexpected token and reject the
  // text.
  if (zero != std::string::npos) text.resize(zero);
  auto* fx = new CD3DXEffect(dev);
  std::string errors;
  HRESULT hr;
  if (!fx->Build(text, pDefines, &errors, &hr)) {
    // Dropping the effect also deletes the programs that linked before the failure. The message
    // goes out in a buffer of its own, which the caller releases.
    fx->Release();
    if (ppCompilationErrors) *ppCompilationErrors = CD3DXBuffer::FromText(errors);
    return hr;
  }
  *ppEffect = fx;
  return D3D_OK;
}

HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, const D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, ID3DXEffectPool* pPool, ID3DXEffect** ppEffect,
                                  ID3DXBuffer** ppCompilationErrors) {
  // Cleared here as well, because a failed read returns before D3DXCreateEffect gets to do it.
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  std::vector<uint8_t> data;
  if (!CD3DXTextureLoader::ReadFile(pSrcFile, &data)) return D3DERR_NOTFOUND;
  return D3DXCreateEffect(pDevice, data.data(), (UINT)data.size(), pDefines, pInclude, Flags, pPool, ppEffect,
                          ppCompilationErrors);
}
