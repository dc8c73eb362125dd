// The command-line opener.
#include <cctype>

#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"

// Opens a .vrl file as a model or plays a .txt file as a script, judged by the last four
// characters in lower case, so "Ship.VRL" is read as a model; other endings return false.
bool CMisc::OpenFileByExtension(const std::string& path) {
  std::string ext = path.size() <= 4 ? path : path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  CScene* scene = GetScene();
  if (scene) scene->RemoveAllItems(false);
  if (ext == ".vrl") {
    const bool ok = scene && scene->ReadModelFile(path);
    RebuildSceneTree();
    return ok;
  }
  if (ext == ".txt") {
    CSMessageRouter* router = GetMessageRouter();
    return router && router->StartPlayback(path);
  }
  return false;
}
