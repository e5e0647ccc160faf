#!/usr/bin/env bash
# Builds the benchmarks of bench/ into their own build folder (optimised, no tests) and runs them.
# Usage: scripts/bench.sh [benchmark names...] [-- google-benchmark arguments]
#   scripts/bench.sh                     every bench/bench_*.cpp
#   scripts/bench.sh rawfile router      bench_rawfile and bench_router
#   scripts/bench.sh chart -- --benchmark_filter=Full
# Environment: BENCH_BUILD_DIR (build-bench), JOBS (nproc), BENCH_CPU (a core to pin the runs to,
# default none).
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH_BUILD_DIR=${BENCH_BUILD_DIR:-build-bench}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("${1#bench_}")
  shift
done
[ "${1:-}" = "--" ] && shift
if [ ${#names[@]} -eq 0 ]; then
  for f in bench/bench_*.cpp; do
    n=$(basename "$f" .cpp)
    names+=("${n#bench_}")
  done
fi

bash scripts/install-deps.sh >/dev/null
cmake -S . -B "$BENCH_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBV_BUILD_TESTS=OFF \
  -DBV_BUILD_BENCH=ON >/dev/null
# Everything is built: the benchmarks load plug-ins and data from the staged program root.
cmake --build "$BENCH_BUILD_DIR" -j "$JOBS"

pin=()
[ -n "${BENCH_CPU:-}" ] && pin=(taskset -c "$BENCH_CPU")
status=0
for n in "${names[@]}"; do
  echo "== bench_$n"
  "${pin[@]}" "$BENCH_BUILD_DIR/bench/bench_$n" "$@" || status=1
done
exit "$status"
