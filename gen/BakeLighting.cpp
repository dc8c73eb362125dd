// The light bake as a program: bakes a Radiance environment into the
// environment folder that the lighting settings load.
//   vorla_lightbake <environment.hdr> <work folder> <environment folder>
// The work folder keeps the bake's maps, previews and caches between runs.
#include <cstdio>

#include "render/HdrLightBake.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vorla_lightbake <environment.hdr> <work folder> <environment folder>\n");
    return 2;
  }
  if (!BakeEnvironmentFolder(argv[1], argv[2], argv[3])) {
    std::fprintf(stderr, "vorla_lightbake: cannot bake %s into %s\n", argv[1], argv[3]);
    return 1;
  }
  return 0;
}
