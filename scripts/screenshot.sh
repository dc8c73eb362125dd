#!/usr/bin/env bash
# Takes a picture of the real program on a virtual display, for the README.
#   scripts/screenshot.sh [model-or-script] [out.png]
# Needs a build (scripts/build.sh) and the packages of scripts/packages.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="${1:-}"
out="${2:-$root/docs/screenshot.png}"
wait_s="${VORLA_SHOT_WAIT:-12}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
args=()
[[ -n "$input" ]] && args+=("$(realpath "$input")")
# A scratch home keeps the user's own settings and data out of the picture.
HOME="$home" env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  "$0" "${@:3}" &
  pid=$!
  sleep "$2"
  xwd -root -silent | convert xwd:- "$1"
  # The picture is taken: no need for the save question on the way out.
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' "$root/build/vorla" "$out" "$wait_s" "${args[@]}"
echo "wrote $out"
