// The GUI's named textures: each image file is read once by name into a
// managed texture with a full mip chain; the index of an entry is its handle.
#pragma once
#include <string>
#include <vector>

#include "platform/win32/win32.h"

struct IDirect3DTexture9;

// Pixels of a GUI image: 4 bytes blue, green, red, alpha, bottom row first.
struct GuiImagePixels {
  int width = 0;
  int height = 0;
  std::vector<BYTE> bgra;
  bool Empty() const { return bgra.empty(); }
};

class CGuiTexture {
 public:
  // `halvings`: the picture is halved that many times as it is read, for a
  // picture that is never drawn larger than that.
  explicit CGuiTexture(std::string name, int halvings = 0) : m_name(std::move(name)), m_halvings(halvings) {}
  ~CGuiTexture();
  CGuiTexture(const CGuiTexture&) = delete;
  CGuiTexture& operator=(const CGuiTexture&) = delete;

  // Reads the image by the naming rules of the GUI files; empty on failure.
  static GuiImagePixels ReadImage(const std::string& name);
  // The picture as an entry of that name and `halvings` holds it; empty on
  // failure. Safe on any thread.
  static GuiImagePixels ReadImageAtSize(const std::string& name, int halvings);
  // Releases the texture and reads the file again. True when a texture exists after.
  bool Reload();
  // Creates the texture from pixels (halved while above 8192), full mip chain.
  bool Upload(GuiImagePixels image);
  // New pixels of the same size into the existing texture.
  bool UpdateFromPixels(const BYTE* bgra);
  void Release();

  const std::string& Name() const { return m_name; }
  int Halvings() const { return m_halvings; }
  IDirect3DTexture9* Texture() const { return m_texture; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  // A PNG decoded straight into a new texture's top level; false (nothing
  // changed) when the file is not a PNG or cannot be read.
  bool ReadPngIntoTexture(const std::string& file);
  // The same for a picture read at half its size, two rows at a time: the
  // file's full size is never held. False for an interlaced file, odd sizes
  // or an alpha companion, which take the general path.
  bool ReadPngHalvedIntoTexture(const std::string& file);
  // The texture replaces the working one.
  void Adopt(IDirect3DTexture9* texture);

  std::string m_name;
  int m_halvings = 0;
  int m_width = 0;
  int m_height = 0;
  IDirect3DTexture9* m_texture = nullptr;
};

class CGuiTextureList {
 public:
  CGuiTextureList();
  ~CGuiTextureList();
  CGuiTextureList(const CGuiTextureList&) = delete;
  CGuiTextureList& operator=(const CGuiTextureList&) = delete;

  // The index of the entry with that name (exact comparison); a new entry is
  // read and appended. With reload, an existing entry is read again; a
  // damaged or missing replacement keeps the texture it had (reported).
  // `halvings` as for CGuiTexture: the same file at another size is another entry.
  int Load(const std::string& name, bool reload, int halvings = 0);
  void Bind(int index, DWORD stage) const;
  IDirect3DTexture9* GetTexture(int index) const;
  const char* GetName(int index) const;
  bool GetSize(int index, int* width, int* height) const;
  int Count() const { return static_cast<int>(m_entries.size()); }
  void ReleaseAll();
  void ReloadAll();

 private:
  std::vector<CGuiTexture*> m_entries;
};

// The list made by the GUI renderer; null before and after it.
CGuiTextureList* GetGuiTextureList();
int LoadGuiTexture(const std::string& name);
// Sets the effect texture "g_txScene" to an entry, none for a negative index.
void SetSceneTexture(int index);
// Writes pixels as the 24-bit "Out/Atlas.BMP" in the developer folder.
bool DumpAtlasBmp(const BYTE* bgra, int width, int height);
