/*
 * Hands every caller the same SSceneServices object, built on first use.
 */
#include "app/SceneServices.h"

SSceneServices& GetSceneServices() {
  static SSceneServices services;
  return services;
}
