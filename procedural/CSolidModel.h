// A voxel solid behind the small abstract model interface, turned into a
// scene item through the polygoniser and the OBJ import.
#pragma once
#include "procedural/CSolid.h"

class CAbstractModel {
 public:
  virtual ~CAbstractModel() = default;
  virtual void Begin(int, int) {}
  virtual void Update() {}
  virtual void Mesh() = 0;
};

class CSolidModel : public CAbstractModel {
 public:
  // Polygonises the solid into a new scene item.
  void Mesh() override;
  CSolid solid;
};

CSolidModel* CreateSolidModel();
