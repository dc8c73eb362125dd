// A scene with bones for the bone, biped and skin tests.
#pragma once
#include <gtest/gtest.h>

#include "CurveTestUtil.h"
#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "curves/CEditBone.h"
#include "curves/CEditCurve.h"
#include "exchange/CMisc.h"

class BoneSceneFixture : public CurveServicesFixture {
 protected:
  void SetUp() override {
    CurveServicesFixture::SetUp();
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
  }
  void TearDown() override {

    CurveServicesFixture::TearDown();
  }

  // A bone from head to tail with the given id and parent id, in the scene.
  CEditBone* AddBone(int32_t id, int32_t parent, const CVec3& head, const CVec3& tail, float radiusA = 0.5f,
                     float radiusB = 0.5f) {
    auto* bone = new CEditBone();
    CEditCurve axis;
    axis.points.GetPoints() = {head, tail};
    bone->AddCurve(&axis);
    bone->group.id = id;
    bone->group.parentId = parent;
    bone->properties.params[13] = radiusA;
    bone->properties.params[14] = radiusB;
    bone->Rebuild(bone, true);
    scene.AppendItem(bone);
    misc.RebuildSceneTree();
    return bone;
  }

  template <class T>
  T* AddItem(T* item, int32_t id, int32_t parent) {
    item->group.id = id;
    item->group.parentId = parent;
    scene.AppendItem(item);
    misc.RebuildSceneTree();
    return item;
  }

  // Turns the bone with the pose flag set, then derives the world matrices.
  void Pose(CEditBone* bone, const D3DXMATRIX& m) {
    const D3DXMATRIX flag = m;
    bone->MultiplyMatrix(m, &flag);
    misc.RebuildSceneTree();
    scene.UpdateHierarchyTransforms();
  }

  static CVec3 Transform(const CVec3& p, const D3DXMATRIX& m) {
    return CVec3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                 p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
  }

  static D3DXMATRIX RotZ(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationZ(&m, a);
    return m;
  }
  static D3DXMATRIX RotX(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, a);
    return m;
  }

  CScene scene;
  CMisc misc;
  BYTE* options = misc.OptionBytes();
};
