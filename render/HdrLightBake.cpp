/*
 * Bakes a latitude-longitude environment into lighting images, by way of a reduced copy at least
 * 128 pixels wide. A direction map of the same size gives each pixel its unit vector, and the
 * convolutions weigh all pixel pairs by the dot product of those vectors. The resulting maps are
 * looked up through reflected or negated normals to paint balls, which are then saved as previews
 * or tone-mapped into textures. RunHdrLightBake must come before the environment folder is
 * authored, because BakeEnvironmentFolder reads the diffuse map and the lobes back from the work
 * folder.
 */
#include "render/HdrLightBake.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "foundation/CImageRGB.h"
#include "foundation/PngFileReader.h"
#include "foundation/RadianceHdr.h"
#include "foundation/StringUtil.h"
#include "platform/win32/FilePath.h"

namespace {

// Float precision is enough here; angles are turned into pixel positions or used as ratios.
constexpr float kPi = 3.14159265358979f;

// Each row is k, a, b for RimWeight. In both tables a + b is 1, so the rim keeps full brightness
// and the centre falls to b.
const RimWeight kSpecularLevels[6] = {{10, 0.1f, 0.9f},   {20, 0.75f, 0.25f},  {5, 0.95f, 0.05f},
                                      {10, 0.95f, 0.05f}, {10, 0.99f, 0.01f}, {20, 0.999f, 0.001f}};
// The bakes below use entry 3 of this table for the composite and for the S textures.
const RimWeight kFinalComposite[6] = {{10, 0.1f, 0.9f},   {20, 0.75f, 0.25f},  {1, 0.95f, 0.05f},
                                      {10, 0.95f, 0.05f}, {100, 0.95f, 0.05f}, {200, 0.99f, 0.01f}};

// Rows of the output shared out over a few threads; the convolutions are
// brute force over every pair of pixels.
template <class Row>
void ForEachRow(int rows, Row row) {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const int threads = static_cast<int>(std::min<unsigned>(hw, 4));
  if (threads <= 1 || rows < 8) {
    for (int y = 0; y < rows; ++y) row(y);
    return;
  }
  // Rows are interleaved: with four threads, thread 1 takes rows 1, 5, 9 and so on, which evens
  // out rows of unequal cost. The callable is shared by reference, so it may write only to its own
  // row. The joins below keep the captured references alive until the last row is done.
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int y = t; y < rows; y += threads) row(y);
    });
  for (auto& th : pool) th.join();
}

// A direction looked up in a latitude-longitude map.
void LookUp(const CImageF& map, const D3DXVECTOR3& v, float* out) {
  // Callers may pass vectors that are not unit length. atan2 ignores length, so only y has to be
  // divided by it; a zero vector has no direction and gives black.
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const float column = (std::atan2(v.x, v.z) / (2 * kPi) + 0.5f) * map.width;
  // Rounding can push y / length just past 1, where acos would return NaN; the clamp prevents
  // that. Straight up gives row 0 and the horizon gives half the height.
  const float row = std::acos(std::clamp(v.y / length, -1.0f, 1.0f)) / kPi * map.height;
  map.SampleBilinearWrap(column, row, out);
}

D3DXVECTOR3 Rotate(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

// Normalised weighted average of the radiance over the hemisphere around each pixel's direction.
// All three images need three channels, directions must match the radiance in size, and out must
// be a separate image, since threads still read the radiance while rows are written. The cost
// grows with the square of the pixel count: 128 x 64 means about 67 million pairs.
template <class Convolve>
void Convolve3(CImageF& out, const CImageF& radiance, const CImageF& directions, Convolve weight) {
  out.Resize(radiance.width, radiance.height);
  const int n = radiance.pixelCount;
  const float* L = radiance.Data();
  const float* D = directions.Data();
  // Pixels near the poles cover less of the sphere, in proportion to the sine of the polar angle.
  // For a unit vector with y up that sine is the length of (x, z).
  std::vector<float> sinTheta(n);
  for (int q = 0; q < n; ++q) sinTheta[q] = std::sqrt(D[q * 3] * D[q * 3] + D[q * 3 + 2] * D[q * 3 + 2]);
  ForEachRow(radiance.height, [&](int y) {
    for (int x = 0; x < radiance.width; ++x) {
      const int p = y * radiance.width + x;
      const float* dp = D + p * 3;
      double sum[3] = {0, 0, 0}, total = 0;
      for (int q = 0; q < n; ++q) {
        const float* dq = D + q * 3;
        const float dot = dp[0] * dq[0] + dp[1] * dq[1] + dp[2] * dq[2];
        // Directions behind the hemisphere add nothing, and the skip also keeps the logarithm in
        // ConvolveSpecular away from zero and negative values.
        if (dot <= 0) continue;
        const float w = weight(dot) * sinTheta[q];
        sum[0] += L[q * 3] * w;
        sum[1] += L[q * 3 + 1] * w;
        sum[2] += L[q * 3 + 2] * w;
        total += w;
      }
      float* o = out.Data() + p * 3;
      // Dividing by the summed weights keeps a constant environment constant whatever the lobe's
      // width, so no separate normalising factor is needed per power.
      for (int c = 0; c < 3; ++c) o[c] = total > 0 ? static_cast<float>(sum[c] / total) : 0.0f;
    }
  });
}

void SaveRgb8(const CImageF& image, const std::string& name) {
  CImageRGB bytes;
  FloatImageToRgb8(bytes, image, 1.0f);
  bytes.SaveBmp(name.c_str());
}

// Expands three-byte pixels to four with an opaque alpha. False covers both a failed conversion
// and a failed write.
bool SavePng(const CImageF& image, const std::string& name) {
  CImageRGB bytes;
  FloatImageToRgb8(bytes, image, 1.0f);
  if (!bytes.pixels) return false;
  std::vector<BYTE> rgba(static_cast<size_t>(bytes.pixelCount) * 4);
  for (int i = 0; i < bytes.pixelCount; ++i) {
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = bytes.pixels[i * 3 + c];
    rgba[i * 4 + 3] = 255;
  }
  return WritePngRgba(name.c_str(), rgba.data(), bytes.width, bytes.height);
}

bool WriteText(const std::string& name, const std::string& text) {
  FILE* f = NativeFOpen(name, "wb");
  if (!f) return false;
  const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts too,
  // because buffered bytes may reach the disk only at that point.
  return fclose(f) == 0 && ok;
}

// Creates each parent in turn: "a/b" makes "a", then "a/b". A leading slash is passed over, and
// mkdir results are ignored because existing folders are expected.
void MakeFolder(const std::string& folder) {
  std::string partial;
  for (size_t i = 0; i <= folder.size(); ++i) {
    if (i == folder.size() || ((folder[i] == '/' || folder[i] == '\\') && i > 0))
      mkdir(NativePath(folder.substr(0, i)).c_str(), 0755);
  }
}

// An empty folder stays empty, so the names built from it remain relative instead of starting at
// the root.
std::string WithSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '/' || folder.back() == '\\') return folder;
  return folder + "/";
}

// The Radiance file as a float image, its rows in reverse order.
bool ReadEnvironment(const std::string& hdrFile, BakeImage& radiance) {
  RadianceImage file;
  // BoxReduce to 128 needs at least 128 columns; a narrower image would give a block size of 0 and
  // an empty result.
  if (!ReadRadianceHdr(hdrFile.c_str(), file) || file.width < 128) return false;
  radiance.Resize(file.width, file.height);
  for (int i = 0; i < file.height; ++i)
    std::copy_n(file.pixels.data() + static_cast<size_t>(file.height - 1 - i) * file.width * 3,
                static_cast<size_t>(file.width) * 3, radiance.At(0, i));
  return true;
}

// Shared by the writer and the reader of the lobe files, so both sides agree on names such as
// "specLev_pow16_".
std::string LobeName(const std::string& prefix, int power) {
  return prefix + "_pow" + std::to_string(power) + "_";
}

// The weights add up to 1, so a grey pixel's luminance equals its channel value.
float Luminance(const float* c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

}  // namespace

// BakeEnvironmentFolder loads the lobes for 4, 16, 32, 64, 256 and 1024, so those powers must stay
// in this list.
const int kSpecularPowers[11] = {1, 2, 4, 8, 16, 32, 64, 120, 256, 512, 1024};

// The image is freed first so that pixels it held before cannot pass for a successful read. The
// file name is the only key to the cache.
ImgFileCache::ImgFileCache(CImageF& image, const std::string& fileName) : m_image(image), m_fileName(fileName) {
  m_image.Free();
  m_image.ReadImgFile(m_fileName.c_str());
  m_loaded = m_image.pixels != nullptr;
}

// Writes whatever the image holds at this moment, so it must be filled and left unaltered until
// the cache goes out of scope. The image must also outlive the cache: declare it first.
ImgFileCache::~ImgFileCache() {
  if (!m_loaded) m_image.WriteImgFile(m_fileName.c_str());
}

// With t = 0 at the ball's centre this gives b, and with t = 1 at the rim a + b. A larger k holds
// the centre value further out: for {5, 0.95, 0.05}, t = 0.5 gives about 0.08.
float RimWeight::operator()(float t) const { return std::pow(t, k) * a + b; }

// Averages whole square blocks. The block size is rounded down, so targetWidth is a lower bound: a
// width of 1000 with target 128 gives blocks of 7 and 142 columns, and the last 6 source columns
// are dropped. Both images need the same channel count, and out must not be the source.
void BoxReduce(CImageF& out, const CImageF& source, int targetWidth) {
  const int block = targetWidth > 0 ? source.width / targetWidth : 0;
  if (block <= 0) {
    out.Free();
    return;
  }
  const int w = source.width / block, h = source.height / block, ch = source.channels;
  out.Resize(w, h);
  const float scale = 1.0f / static_cast<float>(block * block);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float* o = out.At(x, y);
      for (int c = 0; c < ch; ++c) o[c] = 0;
      for (int j = 0; j < block; ++j)
        for (int i = 0; i < block; ++i) {
          const float* s = source.At(x * block + i, y * block + j);
          for (int c = 0; c < ch; ++c) o[c] += s[c];
        }
      for (int c = 0; c < ch; ++c) o[c] *= scale;
    }
}

void BuildDirectionMap(CImageF& out, int width, int height) {
  out.Resize(width, height);
  for (int i = 0; i < height; ++i) {
    // The half-pixel offset samples pixel centres, so no row falls exactly on a pole and the sine
    // weights used by the convolutions stay above zero.
    const float theta = kPi * (i + 0.5f) / height;
    for (int j = 0; j < width; ++j) {
      const float phi = 2 * kPi * (j + 0.5f) / width;
      float* d = out.At(j, i);
      d[0] = std::sin(phi) * std::sin(theta);
      d[1] = std::cos(theta);
      d[2] = std::cos(phi) * std::sin(theta);
    }
  }
}

// The weight is the cosine itself, as for a matt surface.
void ConvolveDiffuse(CImageF& out, const CImageF& radiance, const CImageF& directions) {
  Convolve3(out, radiance, directions, [](float dot) { return dot; });
}

void ConvolveSpecular(CImageF& out, const CImageF& radiance, const CImageF& directions, float power) {
  // Equals dot raised to the power: 0.5 at power 4 gives 0.0625. Convolve3 passes only positive
  // dots, as the logarithm requires.
  Convolve3(out, radiance, directions, [power](float dot) { return std::exp(power * std::log(dot)); });
}

// Shows what the diffuse convolution gathers for the single direction -z: cosine times the polar
// sine, without the division by the total weight. Directions with z of 0 or more turn black.
void WeightTowardMinusZ(CImageF& out, const CImageF& radiance, const CImageF& directions) {
  out.Resize(radiance.width, radiance.height);
  for (int q = 0; q < radiance.pixelCount; ++q) {
    const float* d = directions.Data() + q * 3;
    const float w = std::max(0.0f, -d[2]) * std::sqrt(d[0] * d[0] + d[2] * d[2]);
    for (int c = 0; c < 3; ++c) out.Data()[q * 3 + c] = radiance.Data()[q * 3 + c] * w;
  }
}

// The result takes the size of a. Values are paired by linear index, so b should have the same
// width; values missing from a shorter b count as zero.
void AddImages(CImageF& out, const CImageF& a, const CImageF& b) {
  out.Resize(a.width, a.height);
  const int n = std::min(a.ValueCount(), b.ValueCount());
  for (int i = 0; i < a.ValueCount(); ++i) out.Data()[i] = a.Data()[i] + (i < n ? b.Data()[i] : 0.0f);
}

// Yaw of 135 degrees and pitch of -22.5 degrees. The diffuse and specular balls must share it, or
// their highlights would no longer line up when added.
D3DXMATRIX BakeRotation() {
  D3DXMATRIX m;
  D3DXMatrixRotationYawPitchRoll(&m, 2.3561945f, -0.3926991f, 0.0f);
  return m;
}

namespace {
// Ball pixel (c, r) as x, y in -1 .. 1 (a little inside the square's edge) and s = |(x, y)|.
struct BallPixel {
  float x, y, s;
};
BallPixel Ball(int c, int r, int size) {
  // The two-pixel margin keeps the disc clear of the image border. At size 1024 the radius is 510
  // and column 512 is x = 0; sizes of 4 or less leave no positive radius.
  const float half = size * 0.5f, radius = half - 2.0f;
  BallPixel p{(c - half) / radius, (r - half) / radius, 0};
  p.s = std::sqrt(p.x * p.x + p.y * p.y);
  return p;
}
}  // namespace

namespace {
// Every pixel of a ball image; outside the disc pixels are black unless the
// whole square is asked for.
template <class Shade>
void RenderBall(CImageF& out, int size, bool wholeSquare, Shade shade) {
  out.Resize(size, size);
  ForEachRow(size, [&](int r) {
    for (int c = 0; c < size; ++c) {
      const BallPixel p = Ball(c, r, size);
      float* o = out.At(c, r);
      // Tested before shading, because the callers that ask for the disc alone take the square
      // root of 1 - s.
      if (!wholeSquare && 1 - p.s < 0) {
        o[0] = o[1] = o[2] = 0;
        continue;
      }
      shade(p, o);
    }
  });
}

// The view ray reflected at the ball's normal (x, y, h), h = sqrt(1 - s).
D3DXVECTOR3 ReflectedRay(const BallPixel& p, float h) {
  // Ray (0, 0, 1) minus twice its projection on the normal. The centre, h = 1, looks back along
  // -z; the rim, h = 0, looks straight on along +z. The result need not be unit length, since
  // LookUp divides by the length.
  return D3DXVECTOR3(-2 * h * p.x, -2 * h * p.y, 1 - 2 * h * h);
}
}  // namespace

void RenderReflectionBall(CImageF& out, const CImageF& map, int size) {
  RenderBall(out, size, false,
             [&](const BallPixel& p, float* o) { LookUp(map, ReflectedRay(p, std::sqrt(1 - p.s)), o); });
}

void RenderDiffuseBall(CImageF& out, const CImageF& map, const D3DXMATRIX& rotation, int size) {
  RenderBall(out, size, true, [&](const BallPixel& p, float* o) {
    // This ball fills the corners as well, where s exceeds 1; the absolute value keeps the root
    // real there.
    const float h = std::sqrt(std::fabs(1 - p.s));
    LookUp(map, Rotate(D3DXVECTOR3(-p.x, -p.y, -h), rotation), o);
  });
}

void RenderSpecularBall(CImageF& out, const CImageF& map, const D3DXMATRIX& rotation, const RimWeight& rim,
                        int size) {
  RenderBall(out, size, false, [&](const BallPixel& p, float* o) {
    const float h = std::sqrt(1 - p.s);
    LookUp(map, Rotate(ReflectedRay(p, h), rotation), o);
    // The angle between normal and viewer as a share of 90 degrees: h = 1 gives 0, h = 0.5 gives
    // 2/3 and h = 0 gives 1.
    const float weight = rim(std::acos(std::min(h, 1.0f)) / (kPi / 2));
    for (int k = 0; k < 3; ++k) o[k] *= weight;
  });
}

// Works in place on interleaved three-channel data, because i % 3 selects the divisor. Applying it
// twice would compress the values twice.
void ToneMapChannels(CImageF& image) {
  const float divisors[3] = {5.4f, 4.8f, 3.3f};
  float* v = image.Data();
  for (int i = 0; i < image.ValueCount(); ++i) {
    const float b = 0.95f * v[i] / divisors[i % 3];
    // An S-shaped curve in two halves that meet at b = 0.5 with m = 0.5. In the first channel an
    // input of about 2.84 lands there and is stored as 0.707 after the root; about 5.68 and above
    // becomes 1. The max keeps negative input from giving NaN in pow.
    float m;
    if (b >= 1) m = 1;
    else if (b <= 0.5f) m = 0.5f * std::pow(std::max(2 * b, 0.0f), 0.75f);
    else m = 1 - 0.5f * std::pow(2 * (1 - b), 0.75f);
    v[i] = std::sqrt(m);
  }
}

// The float image is saved once, unaltered, and the bitmaps are numbered in steps of two: 0 to 6
// gives 0, 2, 4 and 6.
void WriteExposureLadder(const CImageF& image, const std::string& name, int first, int last) {
  image.WriteImgFile((name + ".img").c_str());
  BakeImage working;
  working.CopyFrom(image);
  for (int n = first; n <= last; n += 2) {
    SaveRgb8(working, name + std::to_string(n) + ".BMP");
    working.Fill(0.75f);
  }
}

void WriteImgAndBmp(const CImageF& image, const std::string& name) {
  image.WriteImgFile((name + ".img").c_str());
  SaveRgb8(image, name + ".BMP");
}

void BakeSpecularLevels(const CImageF& radiance, const std::string& prefix) {
  BakeImage small, directions;
  BoxReduce(small, radiance, 128);
  BuildDirectionMap(directions, small.width, small.height);
  const D3DXMATRIX rotation = BakeRotation();
  for (int power : kSpecularPowers) {
    const std::string name = LobeName(prefix, power);
    BakeImage lobe;
    // Declared after lobe, so it is destroyed first and writes the file while the pixels still
    // exist. The six balls are rendered on every run, even when the lobe came from its file.
    ImgFileCache cache(lobe, name + ".img");
    if (!cache.Loaded()) ConvolveSpecular(lobe, small, directions, static_cast<float>(power));
    for (int i = 0; i < 6; ++i) {
      BakeImage ball;
      RenderSpecularBall(ball, lobe, rotation, kSpecularLevels[i]);
      SaveRgb8(ball, name + std::to_string(i) + ".BMP");
    }
  }
}

bool RunHdrLightBake(const std::string& hdrFile, const std::string& outFolder) {
  BakeImage radiance;
  if (!ReadEnvironment(hdrFile, radiance)) return false;
  const std::string out = WithSeparator(outFolder);
  // The folder is made only after the environment was read, so a failed read leaves nothing
  // behind.
  MakeFolder(outFolder);
  SaveRgb8(radiance, out + "o" + "105" + ".BMP");

  BakeImage small, directions, weighted;
  BoxReduce(small, radiance, 128);
  BuildDirectionMap(directions, small.width, small.height);
  CImageRGB preview;
  directions.ShadePreview(preview);
  preview.SaveBmp((out + "Norm.BMP").c_str());
  SaveRgb8(small, out + "Lo.BMP");
  WeightTowardMinusZ(weighted, small, directions);
  SaveRgb8(weighted, out + "Lobe.BMP");

  BakeImage diffuse;
  {
    ImgFileCache cache(diffuse, out + "diffuse.img");
    if (!cache.Loaded()) ConvolveDiffuse(diffuse, small, directions);
  }
  WriteExposureLadder(diffuse, out + "Diffuse", 0, 6);

  BakeSpecularLevels(radiance, out + "specLev");

  BakeImage specular;
  {
    BakeImage small2, directions2;
    BoxReduce(small2, radiance, 128);
    BuildDirectionMap(directions2, small2.width, small2.height);
    ImgFileCache cache(specular, out + "specular.img");
    // Power 20 is not among kSpecularPowers, so this lobe has a file of its own.
    if (!cache.Loaded()) ConvolveSpecular(specular, small2, directions2, 20);
  }
  WriteExposureLadder(specular, out + "Specular", 0, 6);

  const D3DXMATRIX rotation = BakeRotation();
  BakeImage ball1, ball2, composite, reflection;
  RenderDiffuseBall(ball1, diffuse, rotation);
  RenderSpecularBall(ball2, specular, rotation, kFinalComposite[3]);
  AddImages(composite, ball1, ball2);
  ToneMapChannels(composite);
  WriteImgAndBmp(composite, out + "Angle" + "0");
  RenderReflectionBall(reflection, radiance);
  SaveRgb8(reflection, out + "Ball.BMP");
  return true;
}

bool BakeEnvironmentFolder(const std::string& hdrFile, const std::string& workFolder,
                           const std::string& environmentFolder) {
  if (!RunHdrLightBake(hdrFile, workFolder)) return false;
  const std::string work = WithSeparator(workFolder), env = WithSeparator(environmentFolder);
  BakeImage radiance, small, directions, diffuse;
  if (!ReadEnvironment(hdrFile, radiance)) return false;
  BoxReduce(small, radiance, 128);
  BuildDirectionMap(directions, small.width, small.height);
  // The brightest pixel's index in this map is used on the direction map below, so a cached file
  // of another size has to be refused.
  if (!diffuse.ReadImgFile((work + "diffuse.img").c_str()) || !diffuse.SameSize(small)) return false;
  MakeFolder(environmentFolder + "/raw");

  // Environment textures are balls of 256 pixels (and two latitude-longitude
  // maps), tone-mapped to 8 bits: A ambient, D diffuse, S specular from
  // broad to sharp.
  constexpr int kBall = 256;
  const D3DXMATRIX rotation = BakeRotation();
  bool ok = true;
  BakeImage image;
  RenderDiffuseBall(image, diffuse, rotation, kBall);
  image.Fill(0.5f);
  ToneMapChannels(image);
  // The save stands before ok, so one failed texture does not stop the others from being written.
  ok = SavePng(image, env + "A0.png") && ok;
  image.CopyFrom(small);
  ToneMapChannels(image);
  ok = SavePng(image, env + "A1.png") && ok;
  RenderDiffuseBall(image, diffuse, rotation, kBall);
  ToneMapChannels(image);
  ok = SavePng(image, env + "D0.png") && ok;
  image.CopyFrom(diffuse);
  ToneMapChannels(image);
  ok = SavePng(image, env + "D1.png") && ok;
  const int lobePowers[6] = {4, 16, 32, 64, 256, 1024};
  for (int i = 0; i < 6; ++i) {
    BakeImage lobe;
    // A missing lobe ends the run at once, with the textures before it already written.
    if (!lobe.ReadImgFile((LobeName(work + "specLev", lobePowers[i]) + ".img").c_str())) return false;
    RenderSpecularBall(image, lobe, rotation, kFinalComposite[3], kBall);
    ToneMapChannels(image);
    ok = SavePng(image, env + "S" + std::to_string(i) + ".png") && ok;
  }

  // The ambient scale keeps a bright sky from washing out the ambient term;
  // the dominant light is the brightest direction of the diffuse map, written
  // pointing from the light, as the settings read it.
  double mean = 0;
  int brightest = 0;
  for (int p = 0; p < diffuse.pixelCount; ++p) {
    const float l = Luminance(diffuse.Data() + p * 3);
    mean += l;
    // The strict comparison keeps the first of several equally bright pixels.
    if (l > Luminance(diffuse.Data() + brightest * 3)) brightest = p;
  }
  mean /= std::max(1, diffuse.pixelCount);
  // A mean of 2 gives 0.25. Means up to 0.5 give 1, means from 10 upward give 0.05, and a black
  // map gives 1 without dividing by zero.
  const float ambient = static_cast<float>(std::clamp(mean > 0 ? 0.5 / mean : 1.0, 0.05, 1.0));
  ok = WriteText(env + "AmbientScale.txt", "AmbientScale: " + FloatToString(ambient, 6) + "\n") && ok;
  const float* d = directions.Data() + brightest * 3;
  ok = WriteText(env + "raw/DiffuseBright.txt", "Bright: " + FloatToString(-d[0], 6) + ", " +
                                                    FloatToString(-d[1], 6) + ", " + FloatToString(-d[2], 6) +
                                                    "\n") &&
       ok;
  return ok;
}
