/*
 * Assembles GLSL sources around a program's own code and compiles them into an OpenGL program.
 * VertexSource and FragmentSource put the shared declarations first, rename the program's main()
 * by macro, and append a real main() that calls it and then applies the device's rules. Build
 * takes the finished strings, compiles stage by stage and links. The OpenGL calls need a current
 * context.
 */
#include "platform/d3d9/D3D9ShaderCode.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

namespace {

// The buffer fed to this block must match it byte for byte. With only vec4 members std140 adds no
// padding: clip planes start at 16, vorla_Alpha at 112, vorla_Screen at 128 and vorla_ScreenDepth
// at 144, 160 bytes in all. The binding repeats kDeviceBinding.
const char* kDeviceBlock =
    "layout(std140, binding = 15) uniform VorlaDevice {\n"
    "  vec4 vorla_PixelFix;\n"
    "  vec4 vorla_ClipPlane[6];\n"
    "  vec4 vorla_Alpha;\n"  // x: compare function (1..8, 0 = off), y: reference
    "  vec4 vorla_Screen;\n"  // viewport x, y, width, height
    "  vec4 vorla_ScreenDepth;\n"  // x: 1 for pre-transformed vertices; y, z: depth range
    "};\n";

// The locations repeat the Location enum in the header, so the two must change together.
const char* kVertexInputs =
    "layout(location = 0) in vec4 inPosition;\n"
    "layout(location = 1) in vec4 inBlendWeight;\n"
    "layout(location = 2) in vec3 inNormal;\n"
    "layout(location = 3) in vec4 inColor0;\n"
    "layout(location = 4) in vec4 inColor1;\n"
    "layout(location = 5) in vec4 inTexCoord0;\n"
    "layout(location = 6) in vec4 inTexCoord1;\n"
    "layout(location = 7) in vec4 inTexCoord2;\n"
    "layout(location = 8) in vec4 inTexCoord3;\n"
    "layout(location = 9) in vec4 inTexCoord4;\n"
    "layout(location = 10) in vec4 inTexCoord5;\n"
    "layout(location = 11) in vec4 inTexCoord6;\n"
    "layout(location = 12) in vec4 inTexCoord7;\n"
    "layout(location = 13) in vec3 inTangent;\n"
    "layout(location = 14) in vec3 inBinormal;\n"
    "out float gl_ClipDistance[6];\n";

std::string Log(GLuint obj, bool program) {
  GLint len = 0;
  if (program)
    glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len);
  else
    glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
  // The reported length includes the terminating zero, which is trimmed again before returning.
  std::string s((size_t)(len > 0 ? len : 0), '\0');
  if (len > 0) {
    if (program)
      glGetProgramInfoLog(obj, len, nullptr, s.data());
    else
      glGetShaderInfoLog(obj, len, nullptr, s.data());
  }
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// Returns 0 on failure after appending the stage name and the compiler's message; log may be null.
GLuint Compile(GLenum kind, const std::string& src, std::string* log) {
  GLuint sh = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    if (log)
      *log += (kind == GL_VERTEX_SHADER     ? "vertex shader: "
               : kind == GL_GEOMETRY_SHADER ? "geometry shader: "
                                            : "pixel shader: ") +
              Log(sh, false);
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

}  // namespace

std::string D3D9ShaderCode::VertexSource(const std::string& common, const std::string& body, bool wrapMain) {
  std::string s = "#version 450 core\n";
  s += kDeviceBlock;
  s += kVertexInputs;
  if (wrapMain) s += "#define main vorla_user_main\n";
  s += "#line 1 1\n" + common + "\n#line 1 2\n" + body + "\n";
  // For pre-transformed vertices, multiplying by w cancels the later perspective divide but keeps
  // interpolation perspective-correct. Otherwise clip distances are taken before the pixel shift,
  // so the shift does not move the planes, and scaling the shift by w keeps it constant on screen.
  // Without the wrapper, the body must write position and clip distances itself.
  if (wrapMain) {
    s +=
        "#undef main\n"
        "void main() {\n"
        "  vorla_user_main();\n"
        "  if (vorla_ScreenDepth.x > 0.5) {\n"
        // Pre-transformed vertices skip vertex processing, as in Direct3D: the
        // shader's outputs stay, its position gives way to the screen position.
        "    vec4 p = inPosition;\n"
        "    float w = (p.w != 0.0) ? 1.0 / p.w : 1.0;\n"
        "    vec2 ndc = vec2((p.x + 0.49609375 - vorla_Screen.x) / vorla_Screen.z * 2.0 - 1.0,\n"
        "                    1.0 - (p.y + 0.49609375 - vorla_Screen.y) / vorla_Screen.w * 2.0);\n"
        "    float range = vorla_ScreenDepth.z - vorla_ScreenDepth.y;\n"
        "    float z = range != 0.0 ? (p.z - vorla_ScreenDepth.y) / range : 0.0;\n"
        "    gl_Position = vec4(ndc * w, z * w, w);\n"
        "    for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = 1.0;\n"
        "    return;\n"
        "  }\n"
        "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(gl_Position, vorla_ClipPlane[i]);\n"
        "  gl_Position.xy += vorla_PixelFix.xy * gl_Position.w;\n"
        "}\n";
  }
  return s;
}

std::string D3D9ShaderCode::FragmentSource(const std::string& common, const std::string& body) {
  std::string s = "#version 450 core\n";
  s += kDeviceBlock;
  s += "layout(location = 0) out vec4 oColor;\n#define main vorla_user_main\n";
  s += "#line 1 1\n" + common + "\n#line 1 2\n" + body + "\n";
  // Alpha is rounded to a multiple of 1/255 so that equality tests can match: 0.5 becomes 128/255.
  // Comparison code 0 falls to the default and passes.
  s +=
      "#undef main\n"
      "bool vorla_AlphaPass(float a) {\n"
      "  float r = vorla_Alpha.y;\n"
      "  a = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5) / 255.0;\n"  // compared as the 8-bit value
      "  switch (int(vorla_Alpha.x)) {\n"
      "    case 1: return false;\n"
      "    case 2: return a < r;\n"
      "    case 3: return a == r;\n"
      "    case 4: return a <= r;\n"
      "    case 5: return a > r;\n"
      "    case 6: return a != r;\n"
      "    case 7: return a >= r;\n"
      "    default: return true;\n"
      "  }\n"
      "}\n"
      "void main() {\n"
      "  vorla_user_main();\n"
      "  if (!vorla_AlphaPass(oColor.a)) discard;\n"
      "}\n";
  return s;
}

unsigned D3D9ShaderCode::Build(const std::string& vs, const std::string& fs, std::string* log) {
  return Build(vs, std::string(), fs, log);
}

unsigned D3D9ShaderCode::Build(const std::string& vs, const std::string& gs, const std::string& fs,
                               std::string* log) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, log);
  // A stage is compiled only if the earlier ones succeeded, so the log holds the first failure
  // alone. An empty geometry source counts as success with no shader.
  GLuint g = (v && !gs.empty()) ? Compile(GL_GEOMETRY_SHADER, gs, log) : 0;
  bool geometryOk = gs.empty() || g;
  GLuint f = (v && geometryOk) ? Compile(GL_FRAGMENT_SHADER, fs, log) : 0;
  if (!v || !geometryOk || !f) {
    if (v) glDeleteShader(v);
    if (g) glDeleteShader(g);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  if (g) glAttachShader(p, g);
  glAttachShader(p, f);
  glLinkProgram(p);
  // The shaders are still attached, so OpenGL only marks them here and frees them along with the
  // program.
  glDeleteShader(v);
  if (g) glDeleteShader(g);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (log) *log += "link: " + Log(p, true);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}
