/*
 * Turns a picture into a relief mesh in the scene. Inflate runs RunStages on the progress dialog's
 * worker, and the two share the job's members: the worker leaves heights and a status behind, and
 * once the dialog is gone Inflate meshes the heights, writes an OBJ and imports it. In automatic
 * mode the heights are derived from the picture's mask, either by iterations over three images
 * that take turns as previous, current and next, or by one blur. In the other mode they start from
 * the picture's own pixel values.
 */
#include "procedural/ImageInflation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>

#include "app/CUPDialog.h"
#include "exchange/CMisc.h"
#include "foundation/HeightRelaxation.h"
#include "foundation/RegionDistances.h"
#include "platform/win32/MessageBox.h"
#include "procedural/CDialogInflate.h"
#include "procedural/SolidTempFolder.h"

namespace fs = std::filesystem;

namespace {
const char* const kInflateNoMemory =
    "There is not enough memory to inflate this picture.\n\nNothing was added. Try a larger quad size.";
}

CInflator* CreateSmoothInflator() { return new CSmoothInflator(); }

std::string InflationErrorText(float error) {
  const float e = error * 100;
  char text[96];
  std::snprintf(text, sizeof text, e >= 10 ? "Prepare Height... (Error: %.0f%%)" : "Prepare Height... (Error: %.2f%%)",
                e);
  return text;
}

// Without a dialog the answer is false, so the stages do not depend on one being there.
bool CSmoothInflator::Aborted() const {
  CUPDialog* d = dialog.load();
  return d && d->IsAborted();
}

void CSmoothInflator::Report(const std::string& text) {
  CUPDialog* d = dialog.load();
  if (!d || d->IsAborted()) return;
  d->SetStatus(text);
  std::this_thread::yield();
}

void CSmoothInflator::ReportPercent(int percent) {
  CUPDialog* d = dialog.load();
  if (!d || d->IsAborted()) return;
  d->SetProgress(percent);
  std::this_thread::yield();
}

BYTE CSmoothInflator::WorkerEntry(CUPDialog* dialog) {
  auto* job = static_cast<CSmoothInflator*>(dialog->GetJobObject());
  // Has to come before the stages, since Aborted and both reports reach the dialog through this
  // member.
  job->dialog = dialog;
  try {
    job->RunStages();
  } catch (const std::bad_alloc&) {
    // Replaces even kHeightsReady, so heights left half done by a failed allocation are not
    // meshed. The return value is 1 either way; Inflate learns the outcome from status.
    job->status = kNoMemory;
  }
  return 1;
}

void CSmoothInflator::LoadImages(const std::string& path) {
  baseImage.Free();
  baseImage.LoadFile(path.c_str());
  // Cuts four characters, a dot and a three-letter extension: "face.bmp" gives "face", and the
  // companions are then "faceVN.BMP", "faceMicro.BMP" and so on. A companion that does not load is
  // simply skipped.
  baseName = path.size() < 4 ? path : path.substr(0, path.size() - 4);
  CImageRGB companion;
  if (companion.LoadFile((baseName + "VN.BMP").c_str())) {
    // The key colours are read at the picture's pixels: a companion of
    // another size is scaled to the picture, pixel for nearest pixel.
    if (!companion.SameSize(baseImage) && baseImage.pixels) {
      CImageRGB scaled;
      scaled.Resize(baseImage.width, baseImage.height);
      for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x) {
          // The 64-bit products cannot overflow for large pictures. With a companion 100 wide and
          // a picture 200 wide, x = 5 reads column 2 and the last x, 199, reads column 99, so the
          // index stays in range.
          const BYTE* from = companion.PixelAt(int((int64_t)x * companion.width / scaled.width),
                                               int((int64_t)y * companion.height / scaled.height));
          std::copy(from, from + 3, scaled.PixelAt(x, y));
        }
      vnMap.FromRgb(scaled);
    } else if (baseImage.pixels) {
      vnMap.FromRgb(companion);
    }
  }
  CImageRGB micro;
  if (micro.LoadFile((baseName + "Micro.BMP").c_str())) microMap.FromByteChannel(micro);
  CImageRGB macro;
  if (macro.LoadFile((baseName + "Macro.BMP").c_str())) macroMap.FromByteChannel(macro);
  detailImage.LoadFile((baseName + "D.BMP").c_str());
}

// The order matters: the mask feeds everything after it, and the run lengths must be solved and
// clamped before the border positions are derived from them.
void CSmoothInflator::PrepareData() {
  const InflateSettings& settings = GetInflateSettings();
  mask.ThresholdMask(baseImage);
  TraceContours(contours, mask);
  MarkValueEdges(edges, mask);
  DistanceFromValueEdges(distance, mask);
  if (vnMap.pixels) PaintContourNormals(contourNormals, vnMap, contours);
  DirectionalRunLengths(runLengths, mask);
  // Source and target are the same image, so each pass refines the result of the one before.
  for (int pass = 0; pass < 3; ++pass) runLengths.SolveHeights(runLengths, distance, &mask);
  if (settings.clamp) runLengths.ClampMax(settings.clampHeight);
  RelativeBorderPositions(borderPositions, runLengths);
  for (int pass = 0; pass < 3; ++pass) borderPositions.SolveHeights(borderPositions, distance, &mask);
  if (contourNormals.pixels) {
    workingPositions.CopyFrom(borderPositions);
    InterpolateAlongRuns(borderPositions, workingPositions, contourNormals, edges);
  }
}

void CSmoothInflator::BuildNormals() {
  DirectionImageFromPairs(directions, borderPositions);
  directions.ResetMaskedNormals(mask);
  normals.CopyFrom(directions);
}

// All three images start equal, so the first iteration finds no difference between the current and
// the previous heights.
void CSmoothInflator::InitProfileHeights() {
  MinAxisProfile(heights[0], mask, distance, runLengths);
  heights[1].CopyFrom(heights[0]);
  heights[2].CopyFrom(heights[0]);
  current = 1;
}

void CSmoothInflator::InitBlurHeights() {
  const InflateSettings& settings = GetInflateSettings();
  MaskedBlur9(heights[0], mask, distance, settings.clamp != 0, settings.clampHeight);
  heights[1].CopyFrom(heights[0]);
  heights[2].CopyFrom(heights[0]);
  current = 1;
}

// Makes the previous heights equal to the current ones, so the next iteration starts without the
// change built up so far.
void CSmoothInflator::ResetMomentum() { heights[Previous()].CopyFrom(heights[current]); }

void CSmoothInflator::IterateHeights(int n) {
  int lastShown = 0;
  for (int i = 0; i < n; ++i) {
    InflateHeightIteration(heights[Next()], heights[current], heights[Previous()], normals, mask);
    // Moved on before the abort test, so a cancelled run leaves current at the newest finished
    // heights.
    current = Next();
    if (Aborted()) return;
    const int percent = int(count * 100.0 / totalSteps);
    if (percent != lastShown) {
      const float e = InflateHeightResidual() * 100;
      // Tested only when the shown percentage changes, and not in the first eleven rounds of a
      // call. Below 0.5% error the call ends early; count then stays behind, and a second call
      // goes on from there.
      if (i > 10 && e < 0.5f) return;
      Report(InflationErrorText(InflateHeightResidual()));
      ReportPercent(percent);
      lastShown = percent;
    }
    ++count;
  }
}

void CSmoothInflator::ApplyMicroDetail() {
  InflateCrossPass(crossPass, normals, microMap);
  normals.CopyFrom(crossPass);
  normals.ResetMaskedNormals(mask);
}

void CSmoothInflator::StepHeightsTwice() {
  heights[Next()].SolveHeights(heights[current], distance, &mask);
  heights[current].SolveHeights(heights[Previous()], distance, &mask);
  current = Next();
}

void CSmoothInflator::SmoothNormals() {
  SmoothNormalsMasked(crossPass, normals, mask);
  normals.CopyFrom(crossPass);
  directions.CopyFrom(crossPass);
}

void CSmoothInflator::RunStages() {
  const InflateSettings& settings = GetInflateSettings();
  Report("Loading Images...");
  // The 20 covers the steps around the iterations, and the minimum of 1 keeps the percentages from
  // dividing by zero. With quality 180 the total is 200, so count 5 shows 2% and count 10 shows
  // 5%.
  totalSteps = std::max(1, int(settings.quality + 20.0));
  LoadImages(settings.imagePath);
  if (!baseImage.pixels || baseImage.width <= 0 || baseImage.height <= 0) {
    status = kNoImage;
    return;
  }
  // Checked before PrepareData creates its working images, several of them for one picture.
  if (baseImage.pixelCount > kMaxInflatePixels) {
    status = kImageTooLarge;
    return;
  }
  if (Aborted()) return;
  count = 5;
  ReportPercent(int(500.0 / totalSteps));
  Report("Prepare Data...");
  const bool autoMode = settings.inflationMode == 1;
  if (autoMode) {
    PrepareData();
    if (Aborted()) return;
  }
  Report("Prepare Height...");
  count = 10;
  ReportPercent(int(1000.0 / totalSteps));
  if (!autoMode) {
    current = 0;
    heights[0].FromByteChannel(baseImage);
    heights[0].Fill(baseImage.width * settings.meshScaleZ);
    status = kHeightsReady;
  } else if (settings.smooth) {
    BuildNormals();
    InitProfileHeights();
    // Set before the iterations because the profile can already be meshed, and Inflate goes on
    // only with this status.
    status = kHeightsReady;
    IterateHeights(int(settings.quality * 0.5f));
    if (Aborted()) return;
    ResetMomentum();
    // Each half is truncated: quality 25 gives 12 + 12 iterations.
    IterateHeights(int(settings.quality * 0.5f));
  } else {
    InitBlurHeights();
    status = kHeightsReady;
  }
  Report("Make Mesh...");
}


int CSmoothInflator::Inflate() {
  status = kRunning;
  const std::string path = GetInflateSettings().imagePath;
  int result;
  {
    CUPDialog progress(nullptr, &CSmoothInflator::WorkerEntry, this, "Inflating...", TRUE);
    result = progress.Run();
    progress.Cleanup();
  }
  // The dialog was destroyed with the block above, so the pointer must not outlive it.
  dialog = nullptr;
  if (result != CUPDialog::kSucceeded && result < 65536) AfxMessageBox("Error while Inflating", MB_OK);
  if (status == kNoImage) {
    const std::string text = "The picture \"" + path +
                             "\" could not be read.\n\nInflate Image takes 24-bit BMP pictures.";
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return status;
  }
  if (status == kNoMemory) {
    AfxMessageBox(kInflateNoMemory, MB_OK | MB_ICONEXCLAMATION);
    return kRunning;
  }
  if (status == kImageTooLarge) {
    AfxMessageBox("The picture is too large to inflate.\n\nUse a picture of at most 4,194,304 pixels.",
                  MB_OK | MB_ICONEXCLAMATION);
    // The same value as for an unreadable picture; only the message tells the two apart.
    return kNoImage;
  }
  // A cancel after the heights exist still meshes the heights reached so far.
  if (status != kHeightsReady) return status;
  try {
    const CImageF& heights = CurrentHeights();
    const float quadSize = InflateQuadSize(heights.width, heights.height, GetInflateSettings().quadSize);
    if (quadSize != GetInflateSettings().quadSize) AfxMessageBox(kInflateTooComplex, MB_OK);
    mesh.BuildFromHeightImage(heights, quadSize);
    if (mesh.faces.empty()) {
      AfxMessageBox("The picture gives no surface to inflate.", MB_OK | MB_ICONEXCLAMATION);
      return status;
    }
    SolidTempFolder folder;
    const std::string name = fs::path(baseName).filename().string() + "_Temp.obj";
    if (!folder.Ok() || !mesh.WriteObj(folder.File(name))) {
      AfxMessageBox("The inflated mesh could not be written to a temporary file.", MB_OK | MB_ICONEXCLAMATION);
      return status;
    }
    // Frees the mesh before the import, which works from the file alone.
    mesh = CPolygonMesh();
    ImportObjFile(folder.File(name));
  } catch (const std::bad_alloc&) {
    mesh = CPolygonMesh();
    AfxMessageBox(kInflateNoMemory, MB_OK | MB_ICONEXCLAMATION);
    return kRunning;
  }
  return status;
}

// The first product is the sample count at a quad size of 0.5: a 100 x 50 picture allows 201 x 101
// = 20301, unless kMaxInflateSamples is lower.
double InflateSampleLimit(int width, int height) {
  const double perPicture = (2.0 * std::max(width, 0) + 1) * (2.0 * std::max(height, 0) + 1);
  return std::min(perPicture, (double)kMaxInflateSamples);
}

// Doubles the size until the samples fit the limit. For 100 x 50 and 0.2 the counts are about
// 125751, then 31626 at 0.4 and 8001 at 0.8, which is returned. Inflate tells the user when the
// size was changed.
float InflateQuadSize(int width, int height, float quadSize) {
  // Written as a negated comparison so that NaN is caught too; zero, negative and infinite sizes
  // also become 1.
  if (!(quadSize > 0) || !std::isfinite(quadSize)) quadSize = 1;
  auto samples = [&](float step) { return (double(width) / step + 1) * (double(height) / step + 1); };
  const double limit = InflateSampleLimit(width, height);
  while (samples(quadSize) > limit) quadSize *= 2;
  return quadSize;
}

int RunImageInflation() {
  std::unique_ptr<CInflator> job(CreateSmoothInflator());
  return job->Inflate();
}

// Returns the button that closed the dialog, not the outcome of the inflation, which shows its own
// messages.
int RunInflateImageDialog() {
  const int result = (int)GetInflateDialog().DoModal();
  if (result == IDOK) RunImageInflation();
  return result;
}
