#include "app/CPlayback.h"

CPlayback& GetPlayback() {
  static CPlayback playback;
  return playback;
}
