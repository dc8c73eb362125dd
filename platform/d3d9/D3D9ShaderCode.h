// GLSL that every program of the device shares: the vertex inputs at the
// locations the device feeds, the device's uniform block (pixel-centre
// offset, clip planes, alpha test) and the wrappers that apply them around a
// program's own main().
//
// Vertex inputs: inPosition (0), inBlendWeight (1), inNormal (2), inColor0 (3,
// diffuse), inColor1 (4, specular), inTexCoord0..7 (5..12), inTangent (13),
// inBinormal (14). Colours arrive as 0..1 RGBA. Fragment output: oColor.
// Matrices in the fixed-function block are row-major, so `p * M` is Direct3D's
// row-vector product.
#pragma once
#include <string>

class D3D9ShaderCode {
 public:
  static constexpr int kDeviceBinding = 15;
  static constexpr int kFixedBinding = 14;
  enum Location {
    kPosition = 0, kBlendWeight = 1, kNormal = 2, kColor0 = 3, kColor1 = 4, kTexCoord0 = 5,
    kTangent = 13, kBinormal = 14, kLocationCount = 15
  };
  // Complete vertex and fragment sources around a body that defines main().
  // Vertex programs get the device's clip planes (in clip space) and
  // Direct3D's pixel-centre offset applied after their main().
  static std::string VertexSource(const std::string& common, const std::string& body, bool wrapMain);
  static std::string FragmentSource(const std::string& common, const std::string& body);
  // Compiles and links; 0 and the compiler's log on failure.
  static unsigned Build(const std::string& vs, const std::string& fs, std::string* log);
  // As above with a complete geometry shader between them (none when empty).
  static unsigned Build(const std::string& vs, const std::string& gs, const std::string& fs, std::string* log);
};
