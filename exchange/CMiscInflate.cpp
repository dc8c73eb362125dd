// The Misc commands of the image inflation and of the developer modelling
// experiment.
#include "exchange/CMisc.h"
#include "procedural/ImageInflation.h"
#include "procedural/OstraExperiment.h"

void CMisc::InflateImage() { RunInflateImageDialog(); }

void CMisc::OstraTest() { RunOstraModellerTest(); }
