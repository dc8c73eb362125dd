#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the program with the given
# arguments (a model file or a command script).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/vorla" "$@"
