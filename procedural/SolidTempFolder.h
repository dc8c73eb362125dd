// A folder of the program's own for the temporary meshes that travel through
// the OBJ import; it is removed with its contents when the object goes, so
// the file goes also when the import fails.
#pragma once
#include <filesystem>
#include <string>

class SolidTempFolder {
 public:
  SolidTempFolder();
  ~SolidTempFolder();
  SolidTempFolder(const SolidTempFolder&) = delete;
  SolidTempFolder& operator=(const SolidTempFolder&) = delete;
  bool Ok() const { return !m_path.empty(); }
  std::string File(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }

 private:
  std::string m_path;
};
