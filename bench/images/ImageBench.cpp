// Image file input and output at 4096 x 4096 beside libpng's simplified API
// (and plain stdio for the BMP rows), and the smoothing and relaxation
// passes at 1024 x 1024 beside plain reference stencils.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CImageFN.h"
#include "foundation/CImageRGB.h"
#include "foundation/HeightRelaxation.h"
#include "foundation/BulkMemory.h"
#include "foundation/PngFileReader.h"

namespace {

// Each benchmark prepares its input on first use or before its loop, then times one whole
// operation per iteration: a file written, a file read, or a filter pass. The file benchmarks draw
// on a single synthetic picture, held as RGBA and as an RGB copy, and exchange data with the disk
// through named files in a temporary directory. The filter benchmarks share one lazily built set
// of images. Project code and its reference get the same picture or height field, so their times
// can be read side by side.
const int kFileSide = 4096;
const int kFilterSide = 1024;

// An unset or empty TMPDIR falls back to /tmp, so "ours.png" becomes /tmp/vorla_bench_ours.png.
// Equal names give the same file: the three PNG load benchmarks all use load.png, and each writes
// it before its loop, so any of them can run alone.
std::string TempPath(const char* name) {
  const char* dir = getenv("TMPDIR");
  return std::string(dir && dir[0] ? dir : "/tmp") + "/vorla_bench_" + name;
}

// A picture that compresses like a photograph rather than like noise or a
// flat colour.
const std::vector<BYTE>& Rgba() {
  // Built once, on the first call, and kept until the program ends; callers get a reference to the
  // same 4096 x 4096 x 4 = 67,108,864 bytes.
  static std::vector<BYTE> pixels = [] {
    std::vector<BYTE> p((size_t)kFileSide * kFileSide * 4);
    unsigned seed = 1;
    for (int y = 0; y < kFileSide; ++y)
      for (int x = 0; x < kFileSide; ++x) {
        // A linear congruential step in unsigned arithmetic, where overflow wraps by definition.
        // With the fixed start value the picture is the same in every run, which keeps file sizes
        // and times comparable.
        seed = seed * 1103515245u + 12345u;
        BYTE* q = &p[((size_t)y * kFileSide + x) * 4];
        // A slow ramp plus 0 to 7 of noise. At x = 4095 the ramp is 255, so noise of 7 gives 262,
        // which the cast to BYTE wraps to 6. Red and green take different bits of the seed so that
        // their noise differs.
        q[0] = (BYTE)(x / 16 + ((seed >> 16) & 7));
        q[1] = (BYTE)(y / 16 + ((seed >> 20) & 7));
        q[2] = (BYTE)((x + y) / 32);
        q[3] = 255;
      }
    return p;
  }();
  return pixels;
}

const CImageRGB& Rgb() {
  static CImageRGB img;
  // A null pixel pointer means the copy has not been made yet; later calls skip straight to the
  // return.
  if (!img.pixels) {
    img.Resize(kFileSide, kFileSide);
    const std::vector<BYTE>& src = Rgba();
    // Drops the alpha byte and keeps the channel order: pixel 2 takes source bytes 8 to 10 and
    // puts them at 6 to 8. The size_t casts do the index arithmetic in the wider type.
    for (int i = 0; i < img.pixelCount; ++i)
      for (int c = 0; c < 3; ++c) img.pixels[(size_t)i * 3 + c] = src[(size_t)i * 4 + c];
  }
  return img;
}

void BM_PngSave_Ours(benchmark::State& state) {
  const std::string path = TempPath("ours.png");
  for (auto _ : state) benchmark::DoNotOptimize(WritePngRgba(path.c_str(), Rgba().data(), kFileSide, kFileSide));
}

void BM_PngSave_LibpngSimplified(benchmark::State& state) {
  const std::string path = TempPath("ref.png");
  for (auto _ : state) {
    // The simplified API needs a zeroed control structure with its version set, and a new one is
    // made for each write. The zero row stride in the call below means tightly packed rows, which
    // is how Rgba() lays them out.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kFileSide;
    image.height = kFileSide;
    image.format = PNG_FORMAT_RGBA;
    benchmark::DoNotOptimize(png_image_write_to_file(&image, path.c_str(), 0, Rgba().data(), 0, nullptr));
  }
}

void BM_PngLoad_Ours(benchmark::State& state) {
  const std::string path = TempPath("load.png");
  WritePngRgba(path.c_str(), Rgba().data(), kFileSide, kFileSide);
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    DWORD w = 0, h = 0, rowBytes = 0;
    int channels = 0;
    BYTE* img = nullptr;
    // Init returns 0 on success. After any other result img stays null, and the free at the end of
    // the iteration does nothing.
    if (PngFileReader::Init(f, &w, &h) == 0) img = PngFileReader::ReadImage(2.2, &channels, &rowBytes);
    // Runs whether or not Init succeeded, and before the file is closed. The image block is still
    // used after it and is released here with free, so ReadImage's result belongs to the caller.
    PngFileReader::Cleanup(false);
    fclose(f);
    benchmark::DoNotOptimize(img);
    free(img);
  }
}

void BM_PngLoad_LibpngSimplified(benchmark::State& state) {
  const std::string path = TempPath("load.png");
  WritePngRgba(path.c_str(), Rgba().data(), kFileSide, kFileSide);
  // Allocated and zeroed once, before timing, so its pages are already in memory when the first
  // decode writes to them.
  std::vector<BYTE> buffer((size_t)kFileSide * kFileSide * 4);
  for (auto _ : state) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
      // The format has to be set between the two calls: the first fills the structure from the
      // file's header, and the second converts to whatever format then stands there. RGBA matches
      // the four bytes per pixel of the buffer.
      image.format = PNG_FORMAT_RGBA;
      png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}

// As above, but into a block allocated for each load, as a reader that hands
// the caller a new image must: the first touch of every page then counts.
void BM_PngLoad_LibpngSimplifiedFresh(benchmark::State& state) {
  const std::string path = TempPath("load.png");
  WritePngRgba(path.c_str(), Rgba().data(), kFileSide, kFileSide);
  for (auto _ : state) {
    // new BYTE[] leaves the bytes uninitialised, so page faults fall inside the timed decode. A
    // std::vector would zero the block and touch every page beforehand.
    std::unique_ptr<BYTE[]> buffer(new BYTE[(size_t)kFileSide * kFileSide * 4]);
    AdviseBulkFill(buffer.get(), (size_t)kFileSide * kFileSide * 4);
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str())) {
      image.format = PNG_FORMAT_RGBA;
      png_image_finish_read(&image, nullptr, buffer.get(), 0, nullptr);
    }
    benchmark::DoNotOptimize(buffer.get());
  }
}

void BM_BmpSave_Ours(benchmark::State& state) {
  const std::string path = TempPath("ours.bmp");
  for (auto _ : state) benchmark::DoNotOptimize(Rgb().SaveBmp(path.c_str()));
}

void BM_BmpLoad_Ours(benchmark::State& state) {
  const std::string path = TempPath("load.bmp");
  Rgb().SaveBmp(path.c_str());
  for (auto _ : state) {
    // A new image object for each load, so no iteration starts with the pixels of the one before;
    // its destruction is timed too.
    CImageRGB img;
    benchmark::DoNotOptimize(img.LoadFile(path.c_str()));
  }
}

// The same number of bytes through stdio in one call: the floor of any
// BMP reader or writer.
void BM_BmpSave_StdioFloor(benchmark::State& state) {
  const std::string path = TempPath("floor.bmp");
  // 54 bytes are the BMP file header (14) and info header (40). A row of 4096 * 3 = 12288 bytes is
  // already a multiple of four, so BMP's row padding adds nothing.
  const size_t bytes = 54 + (size_t)kFileSide * kFileSide * 3;
  std::vector<BYTE> data(bytes, 1);
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "wb");
    benchmark::DoNotOptimize(fwrite(data.data(), 1, bytes, f));
    fclose(f);
  }
}

void BM_BmpLoad_StdioFloor(benchmark::State& state) {
  const std::string path = TempPath("load.bmp");
  Rgb().SaveBmp(path.c_str());
  const size_t bytes = 54 + (size_t)kFileSide * kFileSide * 3;
  // This buffer is reused by every read, unlike the block in the Fresh variant below.
  std::vector<BYTE> data(bytes);
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(fread(data.data(), 1, bytes, f));
    fclose(f);
  }
}

// The same read into a block allocated for each load, as a new image needs.
void BM_BmpLoad_StdioFloorFresh(benchmark::State& state) {
  const std::string path = TempPath("load.bmp");
  Rgb().SaveBmp(path.c_str());
  const size_t bytes = 54 + (size_t)kFileSide * kFileSide * 3;
  for (auto _ : state) {
    std::unique_ptr<BYTE[]> data(new BYTE[bytes]);
    AdviseBulkFill(data.get(), bytes);
    FILE* f = fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(fread(data.get(), 1, bytes, f));
    fclose(f);
  }
}

// Synthetic input for the filters, all row-major at 1024 x 1024. The normals hold three floats per
// pixel, the other images one.
struct FilterImages {
  CImageFN<1> heights, previous, mask, radius, out;
  CImageFN<3> normals;
  FilterImages() {
    const int n = kFilterSide;
    for (CImageFN<1>* img : {&heights, &previous, &mask, &radius, &out}) img->Resize(n, n);
    normals.Resize(n, n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int i = y * n + x;
        const double dx = x - n / 2.0, dy = y - n / 2.0, r = std::sqrt(dx * dx + dy * dy);
        // A cone of height 100 at the centre that reaches 0 at r = 500; max keeps the corners,
        // where r is about 724, from going negative. Both height images start out equal.
        heights.Data()[i] = previous.Data()[i] = (float)std::max(0.0, 100 - r / 5);
        mask.Data()[i] = r < n * 0.45 ? 1.0f : 0.0f;
        // Runs through 4, 5, 6, 7, 8 along the diagonals, so neighbouring pixels differ in radius
        // and the mean is about 6, the value the fixed-radius reference uses.
        radius.Data()[i] = (float)(4 + (x + y) % 5);
        // r + 1 avoids a division by zero at the centre pixel, where r is 0. The sideways part
        // stays below 0.3, which with z = 0.95 gives a length close to 1.
        normals.Data()[i * 3 + 0] = (float)(dx / (r + 1) * 0.3);
        normals.Data()[i * 3 + 1] = (float)(dy / (r + 1) * 0.3);
        normals.Data()[i * 3 + 2] = 0.95f;
      }
  }
};

FilterImages& Filters() {
  static FilterImages images;
  return images;
}

void BM_Smoothing_SolveHeights(benchmark::State& state) {
  FilterImages& f = Filters();
  for (auto _ : state) {
    f.out.SolveHeights(f.heights, f.radius, &f.mask);
    benchmark::DoNotOptimize(f.out.pixels);
  }
}

// Reference: a separable filter of one fixed radius (the mean radius of the
// varying one), rows then columns, with a precomputed kernel.
void BM_Smoothing_FixedRadiusReference(benchmark::State& state) {
  FilterImages& f = Filters();
  const int n = kFilterSide, r = 6;
  std::vector<float> k(r + 1);
  float sum = 0;
  // Half of a symmetric kernel, starting as 1, 1/2, 1/3 down to 1/7; the loops below apply each
  // k[i] to the samples on both sides at once.
  for (int i = 0; i <= r; ++i) sum += (k[i] = 1.0f / (1 + i));
  for (float& v : k) v /= 2 * sum - k[0];
  std::vector<float> tmp((size_t)n * n), dst((size_t)n * n);
  const float* src = f.heights.Data();
  for (auto _ : state) {
    for (int y = 0; y < n; ++y)
      for (int x = r; x < n - r; ++x) {
        const float* c = src + (size_t)y * n + x;
        float s = k[0] * c[0];
        for (int i = 1; i <= r; ++i) s += k[i] * (c[i] + c[-i]);
        tmp[(size_t)y * n + x] = s;
      }
    for (int y = r; y < n - r; ++y)
      for (int x = 0; x < n; ++x) {
        const float* c = tmp.data() + (size_t)y * n + x;
        float s = k[0] * c[0];
        // Stepping by n moves one row, so this is the same sum taken down a column of tmp.
        for (int i = 1; i <= r; ++i) s += k[i] * (c[i * n] + c[-i * n]);
        dst[(size_t)y * n + x] = s;
      }
    benchmark::DoNotOptimize(dst.data());
  }
}

void BM_Relaxation_InflateHeightIteration(benchmark::State& state) {
  FilterImages& f = Filters();
  for (auto _ : state) {
    // The result is not passed back as the next input, so each iteration times one step from the
    // same arguments.
    InflateHeightIteration(f.out, f.heights, f.previous, f.normals, f.mask);
    benchmark::DoNotOptimize(f.out.pixels);
  }
}

// Reference: one Jacobi step of the plain five-point Laplace stencil.
void BM_Relaxation_JacobiReference(benchmark::State& state) {
  FilterImages& f = Filters();
  const int n = kFilterSide;
  std::vector<float> dst((size_t)n * n);
  const float* h = f.heights.Data();
  for (auto _ : state) {
    for (int y = 1; y < n - 1; ++y)
      for (int x = 1; x < n - 1; ++x) {
        const size_t i = (size_t)y * n + x;
        // Reads only h and writes only dst, so each value comes from the old neighbours, as Jacobi
        // requires. The one-pixel border has no full set of neighbours and is skipped.
        dst[i] = 0.25f * (h[i - 1] + h[i + 1] + h[i - n] + h[i + n]);
      }
    benchmark::DoNotOptimize(dst.data());
  }
}

}  // namespace

// Each project benchmark is registered beside its references, all in milliseconds, so that
// neighbouring rows of the report compare directly.
BENCHMARK(BM_PngSave_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSave_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_LibpngSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoad_LibpngSimplifiedFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpSave_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpSave_StdioFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpLoad_StdioFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BmpLoad_StdioFloorFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smoothing_SolveHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smoothing_FixedRadiusReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relaxation_InflateHeightIteration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Relaxation_JacobiReference)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
