#!/bin/sh
# Builds (with benchmarks on) and runs every benchmark program.
set -eu
BUILD=${1:-build}
cmake -S . -B "$BUILD" -G Ninja -DZEMORA_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
found=0
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b"
done
[ "$found" = 1 ] || echo "no benchmarks built"
