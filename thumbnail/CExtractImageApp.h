// Reads the preview picture that the program stores in every model file:
// the root chunk "Vorl" at the start of the file, and among its children the
// thumbnail chunk 0x66660001 (u16 width, u16 height, then width x height
// pixels of blue, green, red, padding, top row first). When the file is not
// a model file, holds no thumbnail or is damaged, the default picture
// stands in. Nothing is shared between calls, so calls may run at once.
//
// This library shares no code with the program: it has its own small chunk
// walker, and needs nothing of ours beyond the platform's type names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A picture of 4-byte pixels (blue, green, red, padding), top row first.
struct SThumbnailPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

// Where the chunk walker reads from: a file or bytes in memory.
class ThumbnailSource {
 public:
  virtual ~ThumbnailSource() = default;
  virtual uint64_t Size() const = 0;
  // False when the bytes cannot all be read.
  virtual bool Read(uint64_t offset, void* out, size_t count) const = 0;
};

class CExtractImageApp {
 public:
  static constexpr uint32_t kRootChunkId = 0x6C726F56;  // the bytes "Vorl"
  static constexpr uint32_t kThumbnailChunkId = 0x66660001;
  static constexpr int kDefaultSize = 96;

  // The thumbnail of the model file at `path`, else the default picture.
  static SThumbnailPicture CreateThumbnail(const std::string& path);
  // The same for a model file held in memory.
  static SThumbnailPicture CreateThumbnail(const uint8_t* bytes, size_t size);

  // The last thumbnail among the root's children. False, with `out`
  // untouched, when the source is not a model file, has no thumbnail with
  // pixels, or a chunk does not fit in its parent or the source. A stored
  // width and height are believed only when the chunk holds their pixels.
  static bool ReadThumbnail(const ThumbnailSource& source, SThumbnailPicture& out);

  // The picture shown for files without a thumbnail: 96 x 96.
  static SThumbnailPicture DefaultPicture();
};

// The picture scaled so that its longer side is `size` pixels (the shorter
// at least 1), as 8-bit red, green, blue rows, top row first.
struct SRgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
SRgbPicture ScaleThumbnail(const SThumbnailPicture& picture, int size);

// Writes an 8-bit RGB PNG; false when the file cannot be written.
bool WriteThumbnailPng(const std::string& path, const SRgbPicture& picture);
