// The shared effect "Shaders.bc" that every drawn item, the outline, the
// shadow pass, the GUI text and the captures select techniques of. Loading
// it also decides the render path: the effect with or without shadows and
// pixel shader 3.0 paths, or the fixed-function backup renderer.
#pragma once
#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9.h"

class CEffectManager {
 public:
  CEffectManager();
  ~CEffectManager();
  CEffectManager(const CEffectManager&) = delete;
  CEffectManager& operator=(const CEffectManager&) = delete;

  // Once after the device exists: options 29 to 31 from the device's
  // capabilities, then the effect (the process ends when it cannot be had).
  void Load();
};

CEffectManager* GetEffectManager();
// The effect, none while it is not loaded or on the backup renderer.
ID3DXEffect* GetEffect();
// Takes a reference to the effect (none releases the current one).
void SetEffect(ID3DXEffect* effect);
// True when "Shaders.bc" could be opened and read, whether or not it was accepted.
bool LoadCompiledEffect();
// Why the last "Shaders.bc" that could be read was refused (the compiler's
// first message); empty after a success.
const std::string& EffectRejection();
void ReleaseEffect();
bool ReadWholeTextFile(const std::string& name, std::vector<char>& buffer, size_t& length);
bool LoadEffectSource();

// The name of the effect file and the message shown when it cannot be used.
extern const char* const kEffectFileName;
extern const char* const kEffectMissingMessage;
