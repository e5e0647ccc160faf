#!/usr/bin/env bash
# Sets up the machine, builds the project and runs every test.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# Warnings are errors here; benchmarks are built and run by scripts/bench.sh, not by the tests.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBV_WERROR=ON -DBV_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$JOBS"

# The npm packages some tests compare against, at the versions tests/npm-peers pins, go into the
# build tree here, not while the tests run. Without them those tests fail and say so.
npm_peers="$BUILD_DIR/npm-peers"
if [ ! -d "$npm_peers/node_modules" ] || ! cmp -s tests/npm-peers/package-lock.json "$npm_peers/package-lock.json"; then
  mkdir -p "$npm_peers"
  cp tests/npm-peers/package.json tests/npm-peers/package-lock.json "$npm_peers/"
  (cd "$npm_peers" && npm ci --no-audit --no-fund --loglevel=error) || echo "test: the npm peers could not be installed" >&2
fi

# The fuzz targets run first, so that CTest's summary stays the last thing printed; a finding
# fails the script after the tests have run. Here each runs a few seconds, as a check that the
# seeds and the targets still hold, with a fixed random seed so that a run repeats the one made
# before the change was submitted; FUZZ_SECONDS=300 scripts/fuzz.sh searches for real, with a
# new seed each time.
fuzz_status=0
mkdir -p "$BUILD_DIR"
fuzz_log="$(cd "$BUILD_DIR" && pwd)/fuzz-run.txt"
root=$PWD
JOBS="$JOBS" FUZZ_SECONDS="${FUZZ_SECONDS:-5}" FUZZ_SEED="${FUZZ_SEED:-1}" bash scripts/fuzz.sh 2>&1 | tee "$fuzz_log" || fuzz_status=$?

export QT_QPA_PLATFORM=offscreen
export LC_NUMERIC=C
# A test whose peer program is missing fails here instead of skipping.
export BV_REQUIRE_PEERS=1
cd "$BUILD_DIR"
ctest_status=0
# Tests labelled "full" (the largest samples against peers) run only when asked: scripts/test.sh -L full.
[ $# -gt 0 ] || set -- -LE full
ctest_log="$(pwd)/ctest-run.txt"
ctest --output-on-failure -j "$JOBS" --timeout 600 "$@" 2>&1 | tee "$ctest_log" || ctest_status=$?
if [ "$fuzz_status" -ne 0 ]; then
  # Repeated after the tests so that the end of the output says what the fuzzing found, with the
  # inputs that did it (small ones in full, as base64) for a run elsewhere.
  echo
  echo "The fuzz targets failed; what they reported:"
  grep -v ' ok (' "$fuzz_log" | tail -n 40
  fuzz_dir=${FUZZ_BUILD_DIR:-build-fuzz}
  [[ $fuzz_dir = /* ]] || fuzz_dir=$root/$fuzz_dir
  for artifact in "$fuzz_dir"/artifacts/*; do
    [ -f "$artifact" ] || continue
    echo "  input $(basename "$artifact") ($(stat -c %s "$artifact") bytes):"
    head -c 4096 "$artifact" | base64 -w 100 | sed 's/^/    /'
  done
  # The output still ends with CTest's own summary.
  echo
  sed -n '/% tests passed/,$p' "$ctest_log"
fi
if [ "$ctest_status" -ne 0 ]; then
  exit "$ctest_status"
fi
exit "$fuzz_status"
