/*
 * Creates a uniquely named folder with mkdtemp, under /tmp if no temporary directory is found; on
 * failure m_path stays empty and nothing is deleted.
 */
#include "procedural/SolidTempFolder.h"

#include <cstdlib>

namespace fs = std::filesystem;

SolidTempFolder::SolidTempFolder() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "vorla-mesh-XXXXXX").string();
  if (mkdtemp(pattern.data())) m_path = pattern;
}

SolidTempFolder::~SolidTempFolder() {
  std::error_code error;
  if (!m_path.empty()) fs::remove_all(m_path, error);
}
