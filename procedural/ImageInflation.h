// "Inflate Image": a picture becomes a mesh item, either a relief whose
// height follows the picture's intensity or a body inflated from the light
// area of the picture. The heights are computed on the progress dialog's
// worker thread; meshing, the temporary OBJ file and its import run on the
// user-interface thread after the worker has ended.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "foundation/CImageFN.h"
#include "foundation/CImageRGB.h"
#include "procedural/CPolygonMesh.h"
#include "procedural/InflationContours.h"

class CUPDialog;

// Largest picture the inflation takes (its working images take about
// 200 bytes a pixel).
constexpr int kMaxInflatePixels = 4194304;
// Most height samples a mesh is made from: those of the largest picture at
// quad size 1. A smaller picture is given at most four samples a pixel (the
// heights between pixels are only interpolated), so that the mesh and its
// memory follow the picture. A quad size that gives more is coarsened,
// doubling, until they fit.
constexpr int kMaxInflateSamples = 2049 * 2049;
double InflateSampleLimit(int width, int height);
inline const char* const kInflateTooComplex = "Inflated mesh too Complex\n\nTrying with lower resolution";
// The quad size the mesh of a height image of this size is made with.
float InflateQuadSize(int width, int height, float quadSize);

class CInflator {
 public:
  virtual ~CInflator() = default;
  // 0 when a mesh was made from the heights; -1 when the picture cannot be
  // read; 1 when the job ended without heights (cancelled or never started).
  virtual int Inflate() = 0;
};

class CSmoothInflator : public CInflator {
 public:
  enum Status { kRunning = 1, kHeightsReady = 0, kNoImage = -1, kImageTooLarge = -2, kNoMemory = -3 };

  int Inflate() override;
  // The worker: runs the stages and reports to the dialog.
  static BYTE WorkerEntry(CUPDialog* dialog);
  void RunStages();

  void LoadImages(const std::string& path);
  void PrepareData();
  void BuildNormals();
  void InitProfileHeights();
  void InitBlurHeights();
  void ResetMomentum();
  void IterateHeights(int n);
  // Operations of the job that no stage runs.
  void ApplyMicroDetail();
  void StepHeightsTwice();
  void SmoothNormals();

  CImageF& CurrentHeights() { return heights[current]; }
  CUPDialog* GetProgressDialog() const { return dialog.load(); }
  int GetStatus() const { return status; }
  const std::string& GetBaseName() const { return baseName; }

  // Set by the worker, read by the user-interface thread.
  std::atomic<CUPDialog*> dialog{nullptr};
  std::atomic<int> status{kRunning};
  int totalSteps = 0;
  int count = 0;
  std::string baseName;
  CPolygonMesh mesh;
  CImageRGB baseImage, detailImage;
  std::vector<Contour> contours;
  int current = 0;
  CImageFN<1> mask, edges, distance, microMap, macroMap;
  CImageFN<1> heights[3];
  CImageFN<8> runLengths;
  CImageFN<4> borderPositions, workingPositions;
  CImageFN<3> normals, directions, crossPass, vnMap, contourNormals;

 private:
  void Report(const std::string& text);
  void ReportPercent(int percent);
  bool Aborted() const;
  int Next() const { return (current + 1) % 3; }
  int Previous() const { return (current + 2) % 3; }
};

CInflator* CreateSmoothInflator();
// Creates the job, runs it and deletes it.
int RunImageInflation();
// The modal "Inflate Image" dialog; on OK the inflation runs.
int RunInflateImageDialog();
// The error text of the last iteration as the progress line shows it.
std::string InflationErrorText(float error);
