/*
 * Turns Direct3D 9 fixed-function state into GLSL programs and into the uniform data those
 * programs read. MakeKey reduces the state to the bytes that change shader text; Program looks
 * those bytes up in its cache and, on a miss, generates the vertex, geometry and fragment text,
 * builds a program and stores it. FillUniforms supplies the values that can change without a new
 * program, such as matrices, colours and light positions. Key and uniforms must come from the same
 * state, because light slots and texture stages are matched by index alone. The vertex, geometry
 * and fragment texts also have to agree on the active stage count and on the varying locations,
 * which they get from shared helpers.
 */
#include "platform/d3d9/D3D9FixedFunction.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/d3d9/D3D9ShaderCode.h"

namespace {

void Mul(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
  // The product is built in a local, so out may point at a or b. With row vectors, a is the
  // transform applied first.
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  *out = r;
}

// Inverse transpose of the upper 3x3 (normals in the row-vector convention).
void NormalMatrix(const D3DMATRIX& m, float out[16]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  // A, B and C are the cofactors of the first row, so they give both the determinant and the first
  // row of the result. A scale of (2, 1, 1) has determinant 2 and yields the diagonal (0.5, 1, 1).
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  // A singular matrix gives a zero 3x3 rather than infinities. Normals then become zero vectors,
  // which VertexBody tests for before it normalizes.
  float inv = std::fabs(det) > 1e-30f ? 1.0f / det : 0.0f;
  // Cofactor matrix / det = inverse transpose.
  float r[3][3] = {{A, B, C},
                   {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                   {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  memset(out, 0, 16 * sizeof(float));
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) out[x * 4 + y] = r[x][y] * inv;
  out[15] = 1.0f;
}

// Unpacks a D3DCOLOR, stored as 0xAARRGGBB, into RGBA floats: 0x80FF0000 becomes (1, 0, 0, 0.502).
void Colour(DWORD c, float out[4]) {
  out[0] = ((c >> 16) & 255) / 255.0f;
  out[1] = ((c >> 8) & 255) / 255.0f;
  out[2] = (c & 255) / 255.0f;
  out[3] = ((c >> 24) & 255) / 255.0f;
}

void Put(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Float render states are stored as raw bits in a DWORD, so they need a bit copy and not a numeric
// cast: 0x3F800000 reads as 1.0.
float AsFloat(DWORD d) {
  float f;
  memcpy(&f, &d, 4);
  return f;
}

// Returns 0 for the material, 1 for the first vertex colour and 2 for the second. A state that
// names a colour the vertex format lacks falls back to the material, so the shader does not read
// an absent attribute.
uint8_t ColourSource(DWORD src, bool colorVertex, const D3D9VertexInputs& in) {
  if (!colorVertex) return 0;
  if (src == D3DMCS_COLOR1 && in.diffuse) return 1;
  if (src == D3DMCS_COLOR2 && in.specular) return 2;
  return 0;
}

// Stages before the first disabled one; each passes one coordinate set.
int ActiveStages(const D3D9FixedKey& k) {
  // An op of 0 also ends the count, because MakeKey leaves the stages after the first disabled one
  // zeroed.
  int n = 0;
  while (n < 8 && k.st[n].colorOp && k.st[n].colorOp != D3DTOP_DISABLE) ++n;
  return n;
}

// Only what the fragment stage reads is interpolated. Fixed locations let a
// geometry stage sit between the two under names of its own; `array` gives
// its per-vertex inputs, `prefix` its output names.
std::string Varyings(const D3D9FixedKey& k, const char* dir, const char* prefix = "v", bool array = false) {
  // Flat shading qualifies the two colours alone; texture coordinates and fog distance are still
  // interpolated.
  std::string q = k.flat ? "flat " : "";
  std::string d = std::string(dir) + " ", p = prefix, a = array ? "[]" : "";
  auto at = [](int loc) { return "layout(location = " + std::to_string(loc) + ") "; };
  std::string s = at(0) + q + d + "vec4 " + p + "Color0" + a + ";\n" + at(1) + q + d + "vec4 " + p + "Color1" + a + ";\n";
  // The array takes one location per stage, 2 to 9 at most, which is why fog sits at 10. With no
  // active stage it is left out, as GLSL has no zero-length arrays.
  if (int n = ActiveStages(k)) {
    std::string count = "[" + std::to_string(n) + "]";
    s += at(2) + d + "vec4 " + p + "Tex" + (array ? "[]" + count : count) + ";\n";
  }
  if (k.fogSource == 1) s += at(10) + d + "float " + p + "FogDist" + a + ";\n";
  return s;
}

bool UsesArg(const D3D9FixedKey::Stage& st, int sel) {
  // The mask strips the complement and alpha-replicate flags, so a modified texture argument still
  // counts as a use of the texture.
  for (int k = 0; k < 3; ++k)
    if ((st.carg[k] & D3DTA_SELECTMASK) == sel || (st.aarg[k] & D3DTA_SELECTMASK) == sel) return true;
  return false;
}

}  // namespace

// Entries of 0 record failed builds and own nothing. The GL context that holds the programs must
// still be current here.
CD3D9FixedFunction::~CD3D9FixedFunction() {
  for (auto& kv : m_cache)
    if (kv.second) glDeleteProgram(kv.second);
}

D3D9FixedKey CD3D9FixedFunction::MakeKey(const D3D9State& s, const D3D9VertexInputs& in, const bool hasTex[8],
                                         const bool signedTex[8], D3D9PrimClass prim) {
  D3D9FixedKey k;
  // The cache compares keys as raw bytes, so each field not set below must hold a fixed value.
  // Zeroing also lets states that differ just in settings of a disabled feature share a program.
  memset(&k, 0, sizeof k);
  k.rhw = in.rhw;
  k.xyzw = in.xyzw;
  k.normal = in.normal;
  k.diffuse = in.diffuse;
  k.specular = in.specular;
  k.texCount = in.texCount;
  memcpy(k.texSize, in.texSize, 8);
  // Pre-transformed vertices are not lit; their colours are used as supplied.
  k.lighting = !in.rhw && s.rs[D3DRS_LIGHTING];
  if (k.lighting) {
    for (auto& kv : s.lights) {
      // Enabled lights are packed into consecutive slots, at most eight. FillUniforms walks the
      // same container with the same test, and the two must stay in step: if the first, third and
      // sixth lights are enabled, they take slots 0, 1 and 2 in both.
      if (!kv.second.enabled || k.numLights >= 8) continue;
      k.lightType[k.numLights++] = (uint8_t)kv.second.light.Type;
    }
    bool cv = s.rs[D3DRS_COLORVERTEX] != 0;
    k.diffSrc = ColourSource(s.rs[D3DRS_DIFFUSEMATERIALSOURCE], cv, in);
    k.ambSrc = ColourSource(s.rs[D3DRS_AMBIENTMATERIALSOURCE], cv, in);
    k.specSrc = ColourSource(s.rs[D3DRS_SPECULARMATERIALSOURCE], cv, in);
    k.emisSrc = ColourSource(s.rs[D3DRS_EMISSIVEMATERIALSOURCE], cv, in);
    k.normalize = s.rs[D3DRS_NORMALIZENORMALS] != 0;
    k.localViewer = s.rs[D3DRS_LOCALVIEWER] != 0;
  }
  k.specularEnable = s.rs[D3DRS_SPECULARENABLE] != 0;
  k.flat = s.rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k.clipPlanes = (!in.rhw && s.rs[D3DRS_CLIPPING]) ? (uint8_t)(s.rs[D3DRS_CLIPPLANEENABLE] & 0x3F) : 0;
  if (s.rs[D3DRS_FOGENABLE]) {
    // Table fog wins over vertex fog when both are set. Either way the factor is computed per
    // fragment from an interpolated distance; the vertex mode differs in that it can ask for
    // range-based distance. Pre-transformed vertices with just a vertex mode set fall through to
    // the specular alpha.
    DWORD table = s.rs[D3DRS_FOGTABLEMODE], vertex = s.rs[D3DRS_FOGVERTEXMODE];
    if (table != D3DFOG_NONE) {
      k.fogMode = (uint8_t)table;
      k.fogSource = 1;
    } else if (vertex != D3DFOG_NONE && !in.rhw) {
      k.fogMode = (uint8_t)vertex;
      k.fogSource = 1;
      k.rangeFog = s.rs[D3DRS_RANGEFOGENABLE] != 0;
    } else {
      k.fogSource = 2;  // the fog factor comes in the specular alpha
    }
  }
  for (int i = 0; i < 8; ++i) {
    auto& st = k.st[i];
    const DWORD* t = s.tss[i];
    st.colorOp = (uint8_t)t[D3DTSS_COLOROP];
    // The break keeps later stages zeroed, so leftover settings behind a disabled stage do not
    // create extra programs.
    if (st.colorOp == D3DTOP_DISABLE) break;
    st.alphaOp = (uint8_t)t[D3DTSS_ALPHAOP];
    st.carg[0] = (uint8_t)t[D3DTSS_COLORARG0];
    st.carg[1] = (uint8_t)t[D3DTSS_COLORARG1];
    st.carg[2] = (uint8_t)t[D3DTSS_COLORARG2];
    st.aarg[0] = (uint8_t)t[D3DTSS_ALPHAARG0];
    st.aarg[1] = (uint8_t)t[D3DTSS_ALPHAARG1];
    st.aarg[2] = (uint8_t)t[D3DTSS_ALPHAARG2];
    st.result = (uint8_t)t[D3DTSS_RESULTARG];
    // The low bits pick the coordinate set and the high word picks a generated source: 0x00020001
    // gives set 1 and mode 2, the camera-space position.
    st.tcIndex = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] & 7);
    st.tcMode = (uint8_t)(t[D3DTSS_TEXCOORDINDEX] >> 16);
    // The count and the projected flag share one state: a count of 3 with projection is 3 | 256,
    // stored as ttff 3 and projected 1.
    st.ttff = (uint8_t)(t[D3DTSS_TEXTURETRANSFORMFLAGS] & 7);
    st.projected = (t[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
    st.hasTex = hasTex[i];
    st.signedTex = signedTex[i];
  }
  bool anyWrap = false;
  // ActiveStages reads the stage ops, so this loop has to come after the one that fills them.
  for (int i = 0; i < ActiveStages(k); ++i) {
    k.wrap[i] = (uint8_t)(s.rs[D3DRS_WRAP0 + i] & 0xF);
    anyWrap = anyWrap || k.wrap[i];
  }
  bool sprite = s.rs[D3DRS_POINTSPRITEENABLE] != 0;
  // The key names the primitive whenever it changes the program, so that the
  // device builds a new key when the primitive type changes.
  if (anyWrap || sprite) k.prim = prim;
  // With sprites enabled but lines or triangles drawn, prim is still recorded while this stays 0,
  // and the coordinates come from the vertices as usual.
  k.pointSprite = sprite && prim == kPrimPoints;
  if (prim == kPrimPoints) memset(k.wrap, 0, sizeof k.wrap);  // a point has nothing to interpolate
  return k;
}

void CD3D9FixedFunction::FillUniforms(const D3D9State& s, D3D9FixedUniforms* u) {
  D3DMATRIX wv, wvp;
  // World, view and projection are multiplied in the order a row vector meets them. The shader
  // does the same by writing the vector on the left of the matrix.
  Mul(s.world, s.view, &wv);
  Mul(wv, s.proj, &wvp);
  memcpy(u->world, &s.world, 64);
  memcpy(u->worldView, &wv, 64);
  memcpy(u->wvp, &wvp, 64);
  // Built from world times view, since the shader lights in camera space.
  NormalMatrix(wv, u->normalMat);
  for (int i = 0; i < 8; ++i) memcpy(u->texMat[i], &s.tex[i], 64);
  Put(s.material.Diffuse, u->matDiffuse);
  Put(s.material.Ambient, u->matAmbient);
  Put(s.material.Specular, u->matSpecular);
  Put(s.material.Emissive, u->matEmissive);
  Colour(s.rs[D3DRS_AMBIENT], u->ambient);
  int n = 0;
  for (auto& kv : s.lights) {
    // The same filter and limit as in MakeKey, so slot n here belongs to lightType[n] in the key.
    if (!kv.second.enabled || n >= 8) continue;
    const D3DLIGHT9& l = kv.second.light;
    Put(l.Diffuse, u->lightDiffuse[n]);
    Put(l.Specular, u->lightSpecular[n]);
    Put(l.Ambient, u->lightAmbient[n]);
    // Lights are given in world space; lighting runs in camera space.
    const D3DMATRIX& v = s.view;
    const D3DVECTOR& p = l.Position;
    const D3DVECTOR& d = l.Direction;
    for (int c = 0; c < 3; ++c) {
      // A position takes the view's translation row and a direction does not. Under a view that
      // just moves by (0, 0, 5), a light at (1, 2, 3) lands at (1, 2, 8) and its direction stays
      // as it was.
      u->lightPos[n][c] = p.x * v.m[0][c] + p.y * v.m[1][c] + p.z * v.m[2][c] + v.m[3][c];
      u->lightDir[n][c] = d.x * v.m[0][c] + d.y * v.m[1][c] + d.z * v.m[2][c];
    }
    u->lightPos[n][3] = 1;
    float len = std::sqrt(u->lightDir[n][0] * u->lightDir[n][0] + u->lightDir[n][1] * u->lightDir[n][1] +
                          u->lightDir[n][2] * u->lightDir[n][2]);
    // A zero direction is left as zero, which avoids dividing by zero.
    if (len > 0)
      for (int c = 0; c < 3; ++c) u->lightDir[n][c] /= len;
    u->lightDir[n][3] = 0;
    u->lightAtt[n][0] = l.Attenuation0;
    u->lightAtt[n][1] = l.Attenuation1;
    u->lightAtt[n][2] = l.Attenuation2;
    // The shader cuts a light off beyond this distance, so a range of zero or less is replaced by
    // a huge one that in effect removes the cutoff.
    u->lightAtt[n][3] = l.Range > 0 ? l.Range : 3.4e38f;
    // Theta and Phi are full cone angles, so the cosine of half of each is what the shader
    // compares with the angle off the axis. A Theta of 60 degrees stores cos 30, about 0.866. The
    // narrower cone has the larger cosine.
    u->lightSpot[n][0] = std::cos(l.Theta * 0.5f);
    u->lightSpot[n][1] = std::cos(l.Phi * 0.5f);
    u->lightSpot[n][2] = l.Falloff;
    u->lightSpot[n][3] = 0;
    ++n;
  }
  Colour(s.rs[D3DRS_TEXTUREFACTOR], u->tfactor);
  Colour(s.rs[D3DRS_FOGCOLOR], u->fogColor);
  u->fog[0] = AsFloat(s.rs[D3DRS_FOGSTART]);
  u->fog[1] = AsFloat(s.rs[D3DRS_FOGEND]);
  u->fog[2] = AsFloat(s.rs[D3DRS_FOGDENSITY]);
  // Material power rides in the spare fourth component; the specular term reads it back as uFog.w.
  u->fog[3] = s.material.Power;
  for (int i = 0; i < 8; ++i) {
    u->bumpMat[i][0] = AsFloat(s.tss[i][D3DTSS_BUMPENVMAT00]);
    u->bumpMat[i][1] = AsFloat(s.tss[i][D3DTSS_BUMPENVMAT01]);
    u->bumpMat[i][2] = AsFloat(s.tss[i][D3DTSS_BUMPENVMAT10]);
    u->bumpMat[i][3] = AsFloat(s.tss[i][D3DTSS_BUMPENVMAT11]);
    u->bumpL[i][0] = AsFloat(s.tss[i][D3DTSS_BUMPENVLSCALE]);
    u->bumpL[i][1] = AsFloat(s.tss[i][D3DTSS_BUMPENVLOFFSET]);
    u->bumpL[i][2] = u->bumpL[i][3] = 0;
    Colour(s.tss[i][D3DTSS_CONSTANT], u->stageConst[i]);
  }
  u->viewport[0] = (float)s.viewport.X;
  u->viewport[1] = (float)s.viewport.Y;
  // The shader divides by the viewport size for pre-transformed vertices, so a zero size becomes
  // 1.
  u->viewport[2] = (float)(s.viewport.Width ? s.viewport.Width : 1);
  u->viewport[3] = (float)(s.viewport.Height ? s.viewport.Height : 1);
  u->depthRange[0] = s.viewport.MinZ;
  u->depthRange[1] = s.viewport.MaxZ;
  u->depthRange[2] = u->depthRange[3] = 0;
  for (int i = 0; i < 6; ++i) {
    bool on = (s.rs[D3DRS_CLIPPLANEENABLE] >> i) & 1;
    // The shader writes all six distances as soon as one plane is enabled. A disabled plane
    // becomes (0, 0, 0, 1), whose distance is the position's w: 1 for a plain position under an
    // affine world matrix, so it clips nothing.
    for (int c = 0; c < 4; ++c) u->clip[i][c] = on ? s.clip[i][c] : (c == 3 ? 1.0f : 0.0f);
  }
}

namespace {

// Member order and sizes must match D3D9FixedUniforms exactly. Every member is a vec4, a mat4 or
// an array of them, so std140 adds no padding and the struct's floats line up. Change both
// together.
const char* kFixedBlock =
    "layout(std140, row_major, binding = 14) uniform VorlaFixed {\n"
    "  mat4 uWorld, uWorldView, uWVP, uNormalMat;\n"
    "  mat4 uTexMat[8];\n"
    "  vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;\n"
    "  vec4 uAmbient;\n"
    "  vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightPos[8], uLightDir[8], uLightAtt[8],"
    " uLightSpot[8];\n"
    "  vec4 uTFactor, uFogColor, uFog;\n"
    "  vec4 uBumpMat[8], uBumpL[8], uStageConst[8];\n"
    "  vec4 uViewport, uDepthRange;\n"
    "  vec4 uClip[6];\n"
    "};\n";

std::string N(int i) { return std::to_string(i); }

std::string Source(uint8_t src) {
  return src == 1 ? "inColor0" : src == 2 ? "inColor1" : "";
}

}  // namespace

// Produces the body that Program passes through D3D9ShaderCode::VertexSource. Position,
// camera-space position P and normal N come first, then colours, then one coordinate set per
// active stage, since the later parts read P and N.
std::string CD3D9FixedFunction::VertexBody(const D3D9FixedKey& k) {
  std::string s = kFixedBlock;
  s += Varyings(k, "out");
  s += "void main() {\n  vec4 pos = inPosition;\n  vec3 P = vec3(0.0);\n  vec3 N = vec3(0.0);\n";
  // Pre-transformed w holds 1/w. The shader inverts it and multiplies the device coordinates by
  // the result, so the hardware divide restores the screen position while interpolation stays
  // perspective correct. Depth is mapped from the viewport's MinZ..MaxZ back to 0..1, and the clip
  // distances are set positive so that no user plane cuts.
  if (k.rhw) {
    // Screen pixels with Direct3D's pixel centres at whole coordinates (half a
    // pixel less a subpixel step, for Direct3D's top-left fill rule).
    s +=
        "  float w = (pos.w != 0.0) ? 1.0 / pos.w : 1.0;\n"
        "  vec2 ndc = vec2((pos.x + 0.49609375 - uViewport.x) / uViewport.z * 2.0 - 1.0,\n"
        "                  1.0 - (pos.y + 0.49609375 - uViewport.y) / uViewport.w * 2.0);\n"
        "  float z = uDepthRange.y != uDepthRange.x ? (pos.z - uDepthRange.x) / (uDepthRange.y - uDepthRange.x)"
        " : 0.0;\n"
        "  gl_Position = vec4(ndc * w, z * w, w);\n"
        "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = 1.0;\n";
    if (k.fogSource == 1) s += "  vFogDist = w;\n";
  } else {
    s += k.xyzw ? "  vec4 p4 = pos;\n" : "  vec4 p4 = vec4(pos.xyz, 1.0);\n";
    // The pixel offset is scaled by w so that after the perspective divide it is the same shift at
    // any depth.
    s +=
        "  vec4 wp = p4 * uWorld;\n"
        "  P = (p4 * uWorldView).xyz;\n"
        "  gl_Position = p4 * uWVP;\n"
        "  gl_Position.xy += vorla_PixelFix.xy * gl_Position.w;\n";
    if (k.clipPlanes) s += "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(wp, uClip[i]);\n";
    // Range fog measures to the eye, plain fog along the view axis: for P = (3, 0, 4) the
    // distances are 5 and 4.
    if (k.fogSource == 1) s += k.rangeFog ? "  vFogDist = length(P);\n" : "  vFogDist = abs(P.z);\n";
    // Without a normal N stays zero, so diffuse and specular terms vanish and just emissive and
    // ambient light remain.
    if (k.normal) {
      s += "  N = (vec4(inNormal, 0.0) * uNormalMat).xyz;\n";
      if (k.normalize) s += "  if (dot(N, N) > 0.0) N = normalize(N);\n";
    }
  }
  if (k.lighting) {
    // Code 0 selects the material uniform, for which Source has no attribute name.
    auto src = [&](uint8_t code, const char* mat) { return code ? Source(code) : std::string(mat); };
    s += "  vec4 Dm = " + src(k.diffSrc, "uMatDiffuse") + ";\n";
    s += "  vec4 Am = " + src(k.ambSrc, "uMatAmbient") + ";\n";
    s += "  vec4 Sm = " + src(k.specSrc, "uMatSpecular") + ";\n";
    s += "  vec4 Em = " + src(k.emisSrc, "uMatEmissive") + ";\n";
    s += "  vec3 amb = uAmbient.rgb * Am.rgb, dif = vec3(0.0), spe = vec3(0.0);\n";
    s += k.localViewer ? "  vec3 V = dot(P, P) > 0.0 ? normalize(-P) : vec3(0.0, 0.0, -1.0);\n"
                       : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    // The light loop is unrolled here, with each light's type fixed in the text, so the shader
    // does not branch on type.
    for (int i = 0; i < k.numLights; ++i) {
      std::string n = N(i);
      s += "  {\n    vec3 L; float att = 1.0;\n";
      if (k.lightType[i] == D3DLIGHT_DIRECTIONAL) {
        s += "    L = -uLightDir[" + n + "].xyz;\n";
      } else {
        // Attenuation is 1 / (a.x + a.y * dist + a.z * dist²), with a floor under the divisor.
        // With factors (1, 0, 0.25) at distance 2 it is 1 / 2 = 0.5. A light sitting exactly on
        // the vertex gets a fixed direction instead of a division by zero.
        s += "    vec3 d = uLightPos[" + n + "].xyz - P; float dist = length(d);\n"
             "    L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
             "    vec4 a = uLightAtt[" + n + "];\n"
             "    att = dist > a.w ? 0.0 : 1.0 / max(a.x + a.y * dist + a.z * dist * dist, 1e-20);\n";
        // Full strength inside the inner cone, none outside the outer one, and a falloff curve
        // between. With cosines 0.9 and 0.7, falloff 1 and rho 0.8, the factor is 0.5.
        if (k.lightType[i] == D3DLIGHT_SPOT)
          s += "    vec4 sp = uLightSpot[" + n + "]; float rho = dot(-L, uLightDir[" + n + "].xyz);\n"
               "    att *= rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow(max((rho - sp.y) / max(sp.x - sp.y, 1e-20),"
               " 0.0), sp.z));\n";
      }
      s += "    float ndl = max(dot(N, L), 0.0);\n"
           "    amb += uLightAmbient[" + n + "].rgb * Am.rgb * att;\n"
           "    dif += uLightDiffuse[" + n + "].rgb * Dm.rgb * ndl * att;\n";
      // The ndl test keeps highlights off surfaces that face away from the light, where the
      // half-vector term alone could still be positive.
      if (k.specularEnable)
        s += "    if (ndl > 0.0) spe += uLightSpecular[" + n +
             "].rgb * Sm.rgb * pow(max(dot(N, normalize(L + V)), 0.0), uFog.w) * att;\n";
      s += "  }\n";
    }
    // Lighting changes colour alone; alpha is taken straight from the diffuse source.
    s += "  vColor0 = clamp(vec4(Em.rgb + amb + dif, Dm.a), 0.0, 1.0);\n";
    s += "  vColor1 = clamp(vec4(spe, 0.0), 0.0, 1.0);\n";
  } else {
    s += k.diffuse ? "  vColor0 = inColor0;\n" : "  vColor0 = vec4(1.0);\n";
    s += k.specular ? "  vColor1 = inColor1;\n" : "  vColor1 = vec4(0.0);\n";
  }
  // The condition repeats ActiveStages, so no index goes past the end of the vTex array that
  // Varyings declared.
  for (int i = 0; i < 8 && k.st[i].colorOp != D3DTOP_DISABLE && k.st[i].colorOp; ++i) {
    const auto& st = k.st[i];
    std::string n = N(i);
    s += "  {\n    vec4 t = vec4(0.0, 0.0, 1.0, 0.0);\n";
    switch (st.tcMode) {
      case 1: s += "    t = vec4(N, 1.0);\n"; break;
      case 2: s += "    t = vec4(P, 1.0);\n"; break;
      case 3: s += "    t = vec4(reflect(dot(P, P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0), N), 1.0);\n"; break;
      case 4:
        // Sphere mapping. A reflection straight back at the viewer, (0, 0, -1), gives m = 4 and
        // the centre (0.5, 0.5); m = 0 also falls back to the centre.
        s += "    vec3 r = reflect(dot(P, P) > 0.0 ? normalize(P) : vec3(0.0, 0.0, 1.0), N);\n"
             "    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));\n"
             "    t = vec4(m > 0.0 ? r.x / m + 0.5 : 0.5, m > 0.0 ? -r.y / m + 0.5 : 0.5, 0.0, 1.0);\n";
        break;
      default:
        // A stage that names a set the vertex lacks keeps the default (0, 0, 1, 0).
        if (st.tcIndex < k.texCount) {
          std::string in = "inTexCoord" + N(st.tcIndex);
          // The component after the last supplied one is set to 1, so that row of the texture
          // matrix acts as the translation. A two-component set becomes (u, v, 1, 0) and takes its
          // offset from the third row.
          switch (k.texSize[st.tcIndex]) {
            case 1: s += "    t = vec4(" + in + ".x, 1.0, 0.0, 0.0);\n"; break;
            case 3: s += "    t = vec4(" + in + ".xyz, 1.0);\n"; break;
            case 4: s += "    t = " + in + ";\n"; break;
            default: s += "    t = vec4(" + in + ".xy, 1.0, 0.0);\n"; break;
          }
        }
    }
    if (st.ttff) {
      s += "    t = t * uTexMat[" + n + "];\n";
      // Projection divides by the last component the count covers: count 3 turns (4, 2, 2) into
      // (2, 1). A count of 1 has no separate divisor and is skipped, and a zero divisor leaves the
      // coordinates alone.
      if (st.projected && st.ttff > 1) {
        std::string c = "t[" + N(st.ttff - 1) + "]";
        s += "    if (" + c + " != 0.0) t.xy /= " + c + ";\n";
      }
    }
    s += "    vTex[" + n + "] = t;\n  }\n";
  }
  s += "}\n";
  return s;
}

// Generates the stage cascade: cur starts as the diffuse colour, each stage rewrites cur or temp,
// then specular and fog are applied to the final cur.
std::string CD3D9FixedFunction::FragmentBody(const D3D9FixedKey& k) {
  std::string s = kFixedBlock;
  s += Varyings(k, "in");
  // The sampler's binding equals the stage index, so stage i reads texture unit i.
  for (int i = 0; i < 8 && k.st[i].colorOp && k.st[i].colorOp != D3DTOP_DISABLE; ++i)
    if (k.st[i].hasTex) s += "layout(binding = " + N(i) + ") uniform sampler2D vorla_Tex" + N(i) + ";\n";
  // The case labels are D3DTEXTUREOP values, because the key's op number is written into the call
  // unchanged. The result is not clamped here but where the stage stores it. An op without a case
  // returns cur.
  s +=
      "vec4 tsop(int op, vec4 a0, vec4 a1, vec4 a2, vec4 tex, vec4 dif, vec4 cur) {\n"
      "  switch (op) {\n"
      "    case 2: return a1;\n"
      "    case 3: return a2;\n"
      "    case 4: return a1 * a2;\n"
      "    case 5: return 2.0 * a1 * a2;\n"
      "    case 6: return 4.0 * a1 * a2;\n"
      "    case 7: return a1 + a2;\n"
      "    case 8: return a1 + a2 - 0.5;\n"
      "    case 9: return 2.0 * (a1 + a2 - 0.5);\n"
      "    case 10: return a1 - a2;\n"
      "    case 11: return a1 + a2 - a1 * a2;\n"
      "    case 12: return mix(a2, a1, dif.a);\n"
      "    case 13: return mix(a2, a1, tex.a);\n"
      "    case 14: return mix(a2, a1, uTFactor.a);\n"
      "    case 15: return a1 + a2 * (1.0 - tex.a);\n"
      "    case 16: return mix(a2, a1, cur.a);\n"
      "    case 17: return a1;\n"
      "    case 18: return vec4(a1.rgb + a1.a * a2.rgb, a1.a);\n"
      "    case 19: return vec4(a1.rgb * a2.rgb + a1.a, a1.a);\n"
      "    case 20: return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);\n"
      "    case 21: return vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a);\n"
      "    case 24: return vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));\n"
      "    case 25: return a0 + a1 * a2;\n"
      "    case 26: return mix(a2, a1, a0);\n"
      "    default: return cur;\n"
      "  }\n"
      "}\n";
  s +=
      "void main() {\n"
      "  vec4 diffuse = vColor0, specular = vColor1, cur = vColor0, temp = vec4(0.0);\n"
      "  vec2 bump = vec2(0.0); float lum = 1.0;\n";
  auto arg = [&](uint8_t a, int stage) {
    std::string v;
    switch (a & D3DTA_SELECTMASK) {
      case D3DTA_DIFFUSE: v = "diffuse"; break;
      case D3DTA_CURRENT: v = "cur"; break;
      case D3DTA_TEXTURE: v = "tex"; break;
      case D3DTA_TFACTOR: v = "uTFactor"; break;
      case D3DTA_SPECULAR: v = "specular"; break;
      case D3DTA_TEMP: v = "temp"; break;
      case D3DTA_CONSTANT: v = "uStageConst[" + N(stage) + "]"; break;
      default: v = "cur"; break;
    }
    // Complement has to be applied before alpha replicate: with both flags on the texture argument
    // the text becomes vec4((1.0 - tex).a).
    if (a & D3DTA_COMPLEMENT) v = "(1.0 - " + v + ")";
    if (a & D3DTA_ALPHAREPLICATE) v = "vec4(" + v + ".a)";
    return v;
  };
  // Generation-time flags that carry a bump stage's effect to the stage right after it.
  bool prevBump = false, prevLum = false;
  for (int i = 0; i < 8 && k.st[i].colorOp && k.st[i].colorOp != D3DTOP_DISABLE; ++i) {
    const auto& st = k.st[i];
    std::string n = N(i);
    bool bumpOp = st.colorOp == D3DTOP_BUMPENVMAP || st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE;
    // Point sprites run every stage's coordinates from (0, 0) at the top left
    // to (1, 1) at the bottom right.
    std::string base = k.pointSprite ? "gl_PointCoord" : "vTex[" + n + "].xy";
    s += "  {\n    vec2 tc = " + base + (prevBump ? " + bump" : "") + ";\n";
    // The blend ops in this test read the texture's alpha without naming it as an argument, so
    // UsesArg alone would miss them. When nothing needs the texture, no fetch is emitted.
    bool sample = st.hasTex && (bumpOp || UsesArg(st, D3DTA_TEXTURE) || st.colorOp == D3DTOP_BLENDTEXTUREALPHA ||
                                st.colorOp == D3DTOP_BLENDTEXTUREALPHAPM || st.alphaOp == D3DTOP_BLENDTEXTUREALPHA);
    s += sample ? "    vec4 tex = texture(vorla_Tex" + n + ", tc);\n" : "    vec4 tex = vec4(1.0);\n";
    if (prevLum) s += "    tex.rgb *= lum;\n";
    if (bumpOp) {
      // Unsigned bump maps hold offsets around 0.5.
      s += st.signedTex ? "    vec2 duv = tex.rg;\n" : "    vec2 duv = tex.rg * 2.0 - 1.0;\n";
      // The matrix is stored as 00, 01, 10, 11, so each output sums a column. An unsigned texel
      // (0.75, 0.5) decodes to (0.5, 0); with M.x = 0.1 and M.y = 0 the offset is (0.05, 0).
      s += "    vec4 M = uBumpMat[" + n + "];\n"
           "    bump = vec2(duv.x * M.x + duv.y * M.z, duv.x * M.y + duv.y * M.w);\n";
      if (st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
        s += "    lum = clamp(tex.b * uBumpL[" + n + "].x + uBumpL[" + n + "].y, 0.0, 1.0);\n";
      s += "  }\n";
      // A bump stage writes no colour: it leaves bump and lum for the next stage and skips the
      // rest of the loop, so cur passes through.
      prevBump = true;
      prevLum = st.colorOp == D3DTOP_BUMPENVMAPLUMINANCE;
      continue;
    }
    prevBump = prevLum = false;
    // A stage without a texture reads the texture as white, and a selection
    // of the missing texture passes the current value through, so untextured
    // vertex colours keep their alpha under the default stage settings.
    auto op = [&](uint8_t o, const uint8_t* a) -> int {
      if (st.hasTex) return o;
      // Op 0 has no case in tsop, so it reaches the default and returns cur.
      if (o == D3DTOP_SELECTARG1 && (a[1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return 0;
      if (o == D3DTOP_SELECTARG2 && (a[2] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) return 0;
      return o;
    };
    s += "    vec4 rc = tsop(" + N(op(st.colorOp, st.carg)) + ", " + arg(st.carg[0], i) + ", " + arg(st.carg[1], i) +
         ", " + arg(st.carg[2], i) + ", tex, diffuse, cur);\n";
    // The dot product fills alpha as well as colour, so the stage's own alpha op is ignored.
    // Otherwise a disabled alpha op keeps the current alpha.
    if (st.colorOp == D3DTOP_DOTPRODUCT3)
      s += "    float ra = rc.r;\n";
    else if (st.alphaOp == D3DTOP_DISABLE || st.alphaOp == 0)
      s += "    float ra = cur.a;\n";
    else
      s += "    float ra = tsop(" + N(op(st.alphaOp, st.aarg)) + ", " + arg(st.aarg[0], i) + ", " + arg(st.aarg[1], i) + ", " +
           arg(st.aarg[2], i) + ", tex, diffuse, cur).a;\n";
    // A stage that writes temp leaves cur as it was for the next stage. Clamping here means
    // overbright results do not carry from stage to stage.
    s += std::string("    ") + (st.result == D3DTA_TEMP ? "temp" : "cur") +
         " = clamp(vec4(rc.rgb, ra), 0.0, 1.0);\n  }\n";
  }
  s += "  vec4 col = cur;\n";
  if (k.specularEnable) s += "  col.rgb = clamp(col.rgb + specular.rgb, 0.0, 1.0);\n";
  // The factor f is the share of unfogged colour. Linear fog from 10 to 50 at distance 20 gives
  // (50 - 20) / 40 = 0.75. Equal start and end give 1, no fog, instead of a division by zero.
  // Alpha is not fogged.
  if (k.fogSource == 1) {
    if (k.fogMode == D3DFOG_LINEAR)
      s += "  float f = uFog.y != uFog.x ? (uFog.y - vFogDist) / (uFog.y - uFog.x) : 1.0;\n";
    else if (k.fogMode == D3DFOG_EXP)
      s += "  float f = exp(-uFog.z * vFogDist);\n";
    else
      s += "  float f = exp(-(uFog.z * vFogDist) * (uFog.z * vFogDist));\n";
    s += "  col.rgb = mix(uFogColor.rgb, col.rgb, clamp(f, 0.0, 1.0));\n";
  } else if (k.fogSource == 2) {
    s += "  col.rgb = mix(uFogColor.rgb, col.rgb, clamp(specular.a, 0.0, 1.0));\n";
  }
  s += "  oColor = col;\n}\n";
  return s;
}

// Unlike the two bodies, this returns a complete shader with its own version line, or an empty
// string when no stage wraps or the key does not name lines or triangles.
std::string CD3D9FixedFunction::GeometrySource(const D3D9FixedKey& k) {
  int stages = ActiveStages(k);
  bool any = false;
  for (int i = 0; i < stages; ++i) any = any || k.wrap[i];
  if (!any || (k.prim != kPrimLines && k.prim != kPrimTriangles)) return std::string();
  const bool tri = k.prim == kPrimTriangles;
  const std::string count = tri ? "3" : "2";
  std::string s = "#version 450 core\n";
  s += tri ? "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
           : "layout(lines) in;\nlayout(line_strip, max_vertices = 2) out;\n";
  // Inputs keep the vertex stage's names and outputs get a g prefix, as one shader cannot declare
  // both under the same name. The fragment stage still finds them, because the locations match.
  s += Varyings(k, "in", "v", true);
  s += Varyings(k, "out", "g");
  s += "void main() {\n  vec4 t[" + count + "][" + N(stages) + "];\n";
  s += "  for (int v = 0; v < " + count + "; ++v)\n    for (int i = 0; i < " + N(stages) +
       "; ++i) t[v][i] = vTex[v][i];\n";
  // A wrapped coordinate lies on a circle of circumference 1: every vertex
  // moves by whole turns to the nearest copy of its value around the first
  // vertex's, so interpolation runs the short way round.
  for (int i = 0; i < stages; ++i) {
    if (!k.wrap[i]) continue;
    std::string mask = "bvec4(";
    // Bit c of the wrap state selects component c, so a value of 1 wraps x and leaves y, z and w
    // as they were.
    for (int c = 0; c < 4; ++c) mask += std::string((k.wrap[i] >> c) & 1 ? "true" : "false") + (c < 3 ? ", " : ")");
    // For 0.9 at the first vertex and 0.1 at this one, d is -0.8 and floor(-0.3) is -1, so the
    // value becomes 0.9 + 0.2 = 1.1. Interpolation then crosses 0.2 of the texture instead of 0.8.
    s += "  for (int v = 1; v < " + count + "; ++v) {\n"
         "    vec4 d = t[v][" + N(i) + "] - t[0][" + N(i) + "];\n"
         "    t[v][" + N(i) + "] = mix(t[v][" + N(i) + "], t[0][" + N(i) + "] + d - floor(d + 0.5), " + mask + ");\n"
         "  }\n";
  }
  // The rasteriser sees this stage's outputs in place of the vertex stage's, so position, clip
  // distances and colours have to be passed on by hand. Vertices leave in the order they came,
  // which keeps the winding.
  s += "  for (int v = 0; v < " + count + "; ++v) {\n"
       "    gl_Position = gl_in[v].gl_Position;\n"
       "    gl_ClipDistance[0] = gl_in[v].gl_ClipDistance[0];\n"
       "    gl_ClipDistance[1] = gl_in[v].gl_ClipDistance[1];\n"
       "    gl_ClipDistance[2] = gl_in[v].gl_ClipDistance[2];\n"
       "    gl_ClipDistance[3] = gl_in[v].gl_ClipDistance[3];\n"
       "    gl_ClipDistance[4] = gl_in[v].gl_ClipDistance[4];\n"
       "    gl_ClipDistance[5] = gl_in[v].gl_ClipDistance[5];\n"
       "    gColor0 = vColor0[v];\n    gColor1 = vColor1[v];\n"
       "    for (int i = 0; i < " + N(stages) + "; ++i) gTex[i] = t[v][i];\n";
  if (k.fogSource == 1) s += "    gFogDist = vFogDist[v];\n";
  s += "    EmitVertex();\n  }\n  EndPrimitive();\n}\n";
  return s;
}

unsigned CD3D9FixedFunction::Program(const D3D9FixedKey& key) {
  // The length is given explicitly because the key contains zero bytes.
  std::string k(reinterpret_cast<const char*>(&key), sizeof key);
  auto it = m_cache.find(k);
  if (it != m_cache.end()) return it->second;
  std::string log;
  // An empty vertex or fragment prefix is passed because the bodies bring their own declarations.
  unsigned p = D3D9ShaderCode::Build(D3D9ShaderCode::VertexSource("", VertexBody(key), false),
                                     GeometrySource(key), D3D9ShaderCode::FragmentSource("", FragmentBody(key)),
                                     &log);
  if (!p) fprintf(stderr, "Vorla: fixed-function program failed: %s\n", log.c_str());
  // A failed build is stored as 0 too, so the same key is neither rebuilt nor reported again on
  // later draws.
  m_cache.emplace(std::move(k), p);
  return p;
}
