/*
 * Finds the thumbnail embedded in a chunked file and falls back to a drawn sphere when none can be
 * read. Both CreateThumbnail overloads wrap their input, a path or a block of memory, in a
 * ThumbnailSource, whose Read delivers the full count or fails. ReadThumbnail checks the root
 * header, steps through the root's direct children by their sizes and passes matching ones to
 * ReadThumbnailBody. A malformed chunk met on the way rejects the whole file, even after a good
 * thumbnail.
 */
#include "thumbnail/CExtractImageApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

constexpr uint64_t kHeaderBytes = 16;

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct ChunkHeader {
  uint32_t id = 0;
  uint32_t version = 0;
  uint32_t size = 0;         // from the chunk's first byte
  uint32_t childOffset = 0;  // from the chunk's first byte
};

bool ReadHeader(const ThumbnailSource& source, uint64_t at, ChunkHeader& h) {
  uint8_t bytes[kHeaderBytes];
  if (!source.Read(at, bytes, sizeof bytes)) return false;
  h.id = U32(bytes);
  h.version = U32(bytes + 4);
  h.size = U32(bytes + 8);
  h.childOffset = U32(bytes + 12);
  return true;
}

// The body between `begin` and `end`; false when it cannot hold what its
// width and height promise.
bool ReadThumbnailBody(const ThumbnailSource& source, uint64_t begin, uint64_t end, SThumbnailPicture& out) {
  uint8_t dims[4];
  // The subtraction is unsigned, so the caller must pass end >= begin; ReadThumbnail does, having
  // checked that the chunk holds at least its header.
  if (end - begin < sizeof dims || !source.Read(begin, dims, sizeof dims)) return false;
  const uint64_t width = U16(dims), height = U16(dims + 2);
  // Computed in 64 bits because two 16-bit sides can reach 65535 * 65535 * 4 = 17179344900, which
  // would wrap in 32.
  const uint64_t bytes = width * height * 4;
  // Checked before the vector is sized, so the allocation never exceeds the chunk. A 2 x 2 picture
  // needs 16 bytes after the 4 of dimensions; surplus bytes are ignored.
  if (bytes > end - begin - sizeof dims) return false;
  std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
  if (bytes && !source.Read(begin + sizeof dims, pixels.data(), pixels.size())) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.swap(pixels);
  return true;
}

class FileSource : public ThumbnailSource {
 public:
  explicit FileSource(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    // If opening or fstat fails, the size stays 0 and Read turns down any non-zero count before it
    // reaches pread.
    if (m_fd >= 0 && fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode)) m_size = static_cast<uint64_t>(st.st_size);
  }
  ~FileSource() override {
    if (m_fd >= 0) close(m_fd);
  }
  uint64_t Size() const override { return m_size; }
  bool Read(uint64_t offset, void* out, size_t count) const override {
    // Subtracting avoids the wrap that offset + count could suffer: with size 100 and offset 90, a
    // count of 20 fails because 20 > 10.
    if (offset > m_size || count > m_size - offset) return false;
    auto* dst = static_cast<uint8_t*>(out);
    while (count) {
      // pread may return fewer bytes than asked, hence the loop; 0 means the file ended before the
      // size taken at opening.
      const ssize_t n = pread(m_fd, dst, count, static_cast<off_t>(offset));
      if (n <= 0) return false;
      dst += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int m_fd;
  uint64_t m_size = 0;  // 0 for anything but a readable regular file
};

class MemorySource : public ThumbnailSource {
 public:
  // The bytes are not copied, so they must outlive this object. A null pointer counts as empty.
  MemorySource(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(bytes ? size : 0) {}
  uint64_t Size() const override { return m_size; }
  bool Read(uint64_t offset, void* out, size_t count) const override {
    if (offset > m_size || count > m_size - offset) return false;
    if (count) std::memcpy(out, m_bytes + offset, count);
    return true;
  }

 private:
  const uint8_t* m_bytes;
  uint64_t m_size;
};

SThumbnailPicture ThumbnailOrDefault(const ThumbnailSource& source) {
  SThumbnailPicture picture;
  if (CExtractImageApp::ReadThumbnail(source, picture)) return picture;
  return CExtractImageApp::DefaultPicture();
}

}  // namespace

bool CExtractImageApp::ReadThumbnail(const ThumbnailSource& source, SThumbnailPicture& out) {
  const uint64_t fileSize = source.Size();
  ChunkHeader root;
  if (!ReadHeader(source, 0, root) || root.id != kRootChunkId) return false;
  // The root may be shorter than the file; anything after it is not looked at.
  if (root.size < kHeaderBytes || root.size > fileSize) return false;
  if (root.childOffset < kHeaderBytes || root.childOffset > root.size) return false;

  SThumbnailPicture found;
  uint64_t at = root.childOffset;
  const uint64_t end = root.size;
  while (at < end) {
    ChunkHeader child;
    if (end - at < kHeaderBytes || !ReadHeader(source, at, child)) return false;
    // A size below the header would never move on; one past the parent is cut off.
    if (child.size < kHeaderBytes || child.size > end - at) return false;
    // The last thumbnail wins, as each one read replaces the one before.
    if (child.id == kThumbnailChunkId && !ReadThumbnailBody(source, at + kHeaderBytes, at + child.size, found))
      return false;
    at += child.size;
  }
  // A thumbnail with a zero side reads successfully but has no pixels, so it counts as none, even
  // if it replaced a good one.
  if (found.pixels.empty()) return false;
  out = std::move(found);
  return true;
}

SThumbnailPicture CExtractImageApp::CreateThumbnail(const std::string& path) {
  return ThumbnailOrDefault(FileSource(path));
}

SThumbnailPicture CExtractImageApp::CreateThumbnail(const uint8_t* bytes, size_t size) {
  return ThumbnailOrDefault(MemorySource(bytes, size));
}

SThumbnailPicture CExtractImageApp::DefaultPicture() {
  // A clay sphere lit from the upper left on a soft grey ground.
  constexpr int n = kDefaultSize;
  SThumbnailPicture picture;
  picture.width = picture.height = n;
  picture.pixels.resize(size_t(n) * n * 4);
  const double lx = -0.45, ly = -0.55, lz = 0.70;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      uint8_t* p = &picture.pixels[(size_t(y) * n + x) * 4];
      // Samples the pixel's centre, scaled so that the sphere's rim lies at distance 1, which is
      // 0.36 of the picture's side.
      const double u = (x + 0.5 - n / 2.0) / (n * 0.36), v = (y + 0.5 - n / 2.0) / (n * 0.36);
      const double r2 = u * u + v * v;
      const double ground = 236 - 28.0 * y / n;
      double red = ground, green = ground, blue = ground;
      if (r2 < 1.0) {
        // Completes (u, v, w) to a unit vector, the surface normal the light is measured against.
        const double w = std::sqrt(1.0 - r2);
        const double diffuse = std::fmax(0.0, (u * lx + v * ly + w * lz) / ll);
        const double shade = 0.25 + 0.75 * diffuse;
        // Blend over the last pixel of the rim so the outline is smooth.
        const double cover = std::fmin(1.0, (1.0 - std::sqrt(r2)) * n * 0.36);
        red += (200 * shade - red) * cover;
        green += (180 * shade - green) * cover;
        blue += (160 * shade - blue) * cover;
      }
      // Stored as blue, green, red. No clamping is needed, as the ground peaks at 236 and the
      // sphere at 200.
      p[0] = static_cast<uint8_t>(std::lround(blue));
      p[1] = static_cast<uint8_t>(std::lround(green));
      p[2] = static_cast<uint8_t>(std::lround(red));
      p[3] = 0;
    }
  }
  return picture;
}
