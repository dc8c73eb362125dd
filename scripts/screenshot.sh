#!/usr/bin/env bash
# Takes a picture of the real program's window on a virtual display.
#   scripts/screenshot.sh [model-or-script] [out.png]
# With a script (".txt") the picture is taken when its replay has ended.
# Without arguments it makes the README's picture, docs/screenshot.png: the
# default workspace with the model that scripts/readme-model.txt builds.
# Needs a build (scripts/build.sh) and the packages of scripts/packages.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
input="${1:-$root/scripts/readme-model.txt}"
out="$(realpath -m "${2:-$root/docs/screenshot.png}")"
limit="${VORLA_SHOT_WAIT:-120}"  # the longest wait for the window and the replay, in seconds
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$(dirname "$out")"
args=()
[[ -n "$input" ]] && args+=("$(realpath "$input")")
# A scratch home keeps the user's own settings and data out of the picture;
# nothing waits for a person (the replay reports its end on standard error).
HOME="$home" VORLA_NONINTERACTIVE=1 env -u SDL_VIDEODRIVER xvfb-run -a -s "-screen 0 1600x900x24" bash -c '
  binary="$1" out="$2" limit="$3" log="$HOME/stderr.txt"
  shift 3
  "$binary" "$@" 2>"$log" &
  pid=$!
  fail() { echo "screenshot: $1" >&2; cat "$log" >&2; kill -KILL "$pid" 2>/dev/null || true; exit 1; }
  deadline=$((SECONDS + limit))
  window=""
  # The window shows with the first frame drawn, after the model is open.
  until window="$(xdotool search --onlyvisible --name "^Vorla 3D\$" 2>/dev/null | head -n 1)" && [[ -n "$window" ]]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    (( SECONDS < deadline )) || fail "no window within $limit seconds"
    sleep 0.2
  done
  if [[ "${1:-}" == *.txt ]]; then
    # The replay window is hidden when the script has run to its end.
    until grep -q "Playback Control: hidden" "$log"; do
      kill -0 "$pid" 2>/dev/null || fail "the program ended"
      (( SECONDS < deadline )) || fail "the replay did not end within $limit seconds"
      sleep 0.2
    done
  fi
  sleep 1  # the frame after the last change
  xwd -id "$window" -silent | convert xwd:- "$out"
  # The picture is taken: no need for the save question on the way out.
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' screenshot "$root/build/vorla" "$out" "$limit" "${args[@]}"
echo "wrote $out"
