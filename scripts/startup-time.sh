#!/usr/bin/env bash
# Seconds from the program's start to its first drawn frame (the main
# window is shown with it), on a virtual X display: once with a fresh user
# folder (the first run installs the user data) and then a second start.
#   scripts/startup-time.sh [runs-after-the-first]
# Needs a build (build/vorla), xvfb-run and xdotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-3}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" VORLA_NONINTERACTIVE=1 \
  env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  binary="$1" runs="$2"
  once() {
    local start end pid window=""
    start=$(date +%s.%N)
    "$binary" 2>>"$HOME/stderr.txt" &
    pid=$!
    until window="$(xdotool search --onlyvisible --name "^Vorla 3D\$" 2>/dev/null | head -n 1)" && [[ -n "$window" ]]; do
      kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; cat "$HOME/stderr.txt" >&2; exit 1; }
      sleep 0.01
    done
    end=$(date +%s.%N)
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$1: $(echo "$end - $start" | bc) s"
  }
  once "first start (fresh user folder)"
  for i in $(seq "$runs"); do once "second start, run $i"; done
' startup "$root/build/vorla" "$runs"
