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
# The till in a browser, when the client, the e2e packages and Chromium are there.
if command -v node >/dev/null && [ -d e2e/node_modules/playwright-core ] && [ -f web/dist/index.html ]; then
  echo "== till-search"
  ZEMORA_BIN="$PWD/$BUILD/zemora-pos" node bench/till-search.mjs
  echo "== product-list"
  ZEMORA_BIN="$PWD/$BUILD/zemora-pos" node bench/product-list.mjs
else
  echo "till-search skipped (needs node, web/dist and npm ci in e2e)"
fi
