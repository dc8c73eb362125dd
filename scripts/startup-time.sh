#!/usr/bin/env bash
# Seconds from the program's start to its first frame on screen (the main
# window is shown with it), on a virtual X display: once with a fresh user
# folder (the first run installs the user data and fills the shader cache)
# and then second starts. With -v the program's own step times follow each
# run (VORLA_STARTUP_TIMES: seconds since the process began, and processor
# seconds of all its threads).
#   scripts/startup-time.sh [-v] [runs-after-the-first]
# Needs a build (build/vorla), xvfb-run and xdotool.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
verbose=0
if [[ "${1:-}" == "-v" ]]; then verbose=1; shift; fi
runs="${1:-3}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  VORLA_NONINTERACTIVE=1 VORLA_STARTUP_TIMES=1 \
  env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  binary="$1" runs="$2" verbose="$3"
  once() {
    local start end pid log="$HOME/stderr.txt"
    : >"$log"
    start=$(date +%s.%N)
    "$binary" 2>>"$log" &
    pid=$!
    # The program marks the moment its window is shown with the first frame.
    until grep -q "window shown with its first frame" "$log"; do
      kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; cat "$log" >&2; exit 1; }
      sleep 0.01
    done
    end=$(date +%s.%N)
    xdotool search --onlyvisible --name "^Vorla 3D\$" >/dev/null || { echo "no window on the display" >&2; exit 1; }
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$1: $(echo "$end - $start" | bc) s"
    if [[ "$verbose" == 1 ]]; then grep "start-up:" "$log" | sed "s/^/    /"; fi
  }
  once "first start (fresh user folder)"
  for i in $(seq "$runs"); do once "second start, run $i"; done
' startup "$root/build/vorla" "$runs" "$verbose"
