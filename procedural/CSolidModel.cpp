/*
 * Turns a voxel solid into a scene item: the solid is polygonised, written as an OBJ in a
 * temporary folder and imported from there.
 */
#include "procedural/CSolidModel.h"

#include <new>

#include "exchange/CMisc.h"
#include "platform/win32/MessageBox.h"
#include "procedural/CPolygonMesh.h"
#include "procedural/SolidTempFolder.h"

// Null when memory runs out, so check it; the caller owns the model.
CSolidModel* CreateSolidModel() { return new (std::nothrow) CSolidModel(); }

void CSolidModel::Mesh() {
  CPolygonMesh mesh;
  mesh.BuildFromSolid(solid, 1);
  SolidTempFolder folder;
  const std::string path = folder.File("__temp_solid.obj");
  if (!folder.Ok() || !mesh.WriteObj(path)) {
    AfxMessageBox("The solid's mesh could not be written to a temporary file.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ImportObjFile(path);
}
