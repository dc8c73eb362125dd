#!/usr/bin/env bash
# Installs the dependencies, builds, and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
export SDL_VIDEODRIVER=offscreen
export VORLA_NONINTERACTIVE=1
cd "$root/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
