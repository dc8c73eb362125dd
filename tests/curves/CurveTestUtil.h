// Helpers shared by the curve tests.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "curves/CPolyLine.h"
#include "curves/CurveServices.h"

CPolyLine MakeLine(std::initializer_list<CVec3> points);
CPolyLine MakeLine(const std::vector<CVec3>& points);

// Points on the circle of the given centre and radius in the xy plane, from
// angle a0 to a1 (radians), count points.
std::vector<CVec3> ArcPoints(const CVec3& centre, float radius, double a0, double a1, int count);

std::vector<BYTE> ChunkBytes(CChunker& chunk);

#define EXPECT_VEC3_NEAR(a, b, tol)              \
  do {                                           \
    const CVec3 va_ = (a), vb_ = (b);            \
    EXPECT_NEAR(va_.x, vb_.x, tol) << "x";       \
    EXPECT_NEAR(va_.y, vb_.y, tol) << "y";       \
    EXPECT_NEAR(va_.z, vb_.z, tol) << "z";       \
  } while (0)

// Starts every test with an empty overlay batch, reads back what the curves
// drew into it, and removes every curve service again afterwards.
class CurveServicesFixture : public ::testing::Test {
 protected:
  struct Line {
    CVec3 a, b;
    DWORD colourA, colourB;
  };
  struct Point {
    CVec3 p;
    DWORD colour;
  };
  // The batch's lines and points added since the last clear() of the view.
  struct LineView {
    size_t size() const;
    bool empty() const { return size() == 0; }
    Line operator[](size_t i) const;
    void clear();
    int start = 0;
  };
  struct PointView {
    size_t size() const;
    bool empty() const { return size() == 0; }
    Point operator[](size_t i) const;
    Point back() const { return (*this)[size() - 1]; }
    void clear();
    int start = 0;
  };

  void SetUp() override;
  void TearDown() override;

  LineView lines;
  PointView points;
};
