// The lighting and camera settings the renderer reads every frame, and the
// bus listener "Lighting" that changes them and loads HDR environments. An
// environment is a Radiance ".hdr" file whose name without its extension is
// a folder of prepared files: "AmbientScale.txt", "raw/DiffuseBright.txt"
// and the textures A0, A1, D0, D1, S0 to S5 (".png").
#pragma once
#include <string>

#include "app/CSMessageListener.h"
#include "render/Lighting.h"

struct IDirect3DTexture9;

struct SLightingRange {
  float minimum, maximum, defaultValue;
};

class SLighting : public CSMessageListener {
 public:
  static constexpr int kGroups = 3;
  static constexpr int kSlotsPerGroup = 6;

  SLighting();
  ~SLighting() override;
  SLighting(const SLighting&) = delete;
  SLighting& operator=(const SLighting&) = delete;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "Lighting"; }

  // Makes the environment current. A missing folder, or a damaged or
  // oversized file in it, keeps the current environment and (when `report`)
  // tells the user; false then.
  bool LoadHdrEnvironment(const std::string& path, bool report = true);
  void LoadEnvironmentTextures();
  void ReleaseEnvironmentTextures();
  // The default settings, and the shipped environment of the installation.
  void ResetToDefaults();
  // Start-up, once the installation folder is known: registers with the
  // router and loads the shipped environment.
  void LoadShippedEnvironment();

  const std::string& EnvironmentFolder() const { return folder; }
  IDirect3DTexture9* Texture(int group, int slot) const { return textures[group][slot]; }

  float settings[kLightingSettingCount];
  IDirect3DTexture9* textures[kGroups][kSlotsPerGroup] = {};
  std::string folder;
};

SLighting& GetLighting();
const SLightingRange& LightingRange(int index);
// The environment folder that an environment file names: the path without the
// extension of its file name (the whole path when the file name has none).
std::string EnvironmentFolderOf(const std::string& path);
// Where the installation keeps its default environment.
std::string DefaultEnvironmentPath();
// The "HDR:Load" command's file dialog.
void LoadHdrEnvironmentFromDialog();
