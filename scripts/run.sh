#!/usr/bin/env bash
# Installs the dependencies, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -x "$root/build/vorla" ]; then
  exec "$root/build/vorla" "$@"
fi
echo "Vorla 3D: everything is built, but the program cannot start yet: its application window is not built." >&2
exit 1
