#!/usr/bin/env bash
# Counts the instructions a frame of the render benchmark takes, rasterising included, with
# callgrind: unlike its times, the count is the same on every run of the same build, so two
# builds can be compared on a machine whose speed swings. Mesa rasterises on the main thread
# here (LP_NUM_THREADS=0) and compiles its shaders afresh (no disk cache), so nothing escapes
# the count. Only the game's frames count; the floor is left out. Takes a few minutes.
#   scripts/bench-render-instructions.sh [path/to/tarnwick-render-bench] [frames]
set -euo pipefail
binary=${1:-build/bench/render/tarnwick-render-bench}
frames=${2:-121}
command -v valgrind >/dev/null || { echo "valgrind is needed: sudo apt-get install valgrind" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
MESA_SHADER_CACHE_DISABLE=true LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen \
  valgrind --tool=callgrind --collect-atstart=no '--toggle-collect=*MeasuredFrame*' \
  --callgrind-out-file="$out/callgrind.out" "$binary" --frames "$frames" --rounds 1 --no-floor >"$out/log" 2>&1 ||
  { cat "$out/log" >&2; exit 1; }
total=$(grep -o 'Collected : [0-9]*' "$out/log" | grep -o '[0-9]*$')
echo "bench-render: $((total / frames)) instructions per frame (${frames} frames, callgrind)"
