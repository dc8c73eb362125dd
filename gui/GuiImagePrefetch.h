// The GUI's large start-up pictures (the font and icon atlases) are decoded
// on a worker thread while the main thread makes the window and the device;
// the texture list takes them from here instead of reading the files.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "gui/GuiTextureList.h"

// A picture by its name in `folder` and the halvings its entry is read with.
using GuiImageRequest = std::pair<std::string, int>;

// Starts reading the pictures; any not yet taken from an earlier start are dropped.
void PrefetchGuiImages(const std::string& folder, const std::vector<GuiImageRequest>& requests);

// The prefetched picture for `name` (as the current folder resolves it) at
// `halvings`, once, waiting for it if need be; empty when it was not
// prefetched, which leaves the reading to the caller.
GuiImagePixels TakePrefetchedGuiImage(const std::string& name, int halvings);
