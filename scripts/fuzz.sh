#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in their own build folder and runs each one
# for a while, several at once. Any crash, sanitizer report, time-out or failed check fails the
# script; the input that did it is kept under <build>/artifacts/.
# Usage: scripts/fuzz.sh [target names...]   (default: every fuzz/fuzz_*.cpp)
# Environment: FUZZ_BUILD_DIR (build-fuzz), FUZZ_SECONDS (30 per target), JOBS (nproc),
# FUZZ_SEED (libFuzzer's random seed; unset: a new one each run).
# The decoders of device telegrams run twice as long (listed in fuzz/long-targets); targets listed
# with a number of seconds in fuzz/min-seconds run at least that long, and start first.
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in fuzz/fuzz_*.cpp; do
    n=$(basename "$f" .cpp)
    targets+=("${n#fuzz_}")
  done
fi

# Targets with a minimum time first, so that the others run beside them.
if [ -f fuzz/min-seconds ]; then
  first=() rest=()
  for t in "${targets[@]}"; do
    if awk -v n="$t" '$1 == n { found = 1 } END { exit !found }' fuzz/min-seconds; then first+=("$t"); else rest+=("$t"); fi
  done
  targets=("${first[@]}" "${rest[@]}")
fi

mkdir -p "$FUZZ_BUILD_DIR"
buildlog="$FUZZ_BUILD_DIR/build.log"
# Only the instrumented libraries the targets link are built: no tests, benchmarks or tools.
# Precompiled headers are off so that ccache can serve every file on the next run.
if ! { cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBV_FUZZ=ON \
         -DBV_BUILD_TESTS=OFF -DBV_BUILD_BENCH=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
       && cmake --build "$FUZZ_BUILD_DIR" -j "$JOBS" --target bv_fuzzers; } >"$buildlog" 2>&1; then
  tail -n 30 "$buildlog"
  echo "fuzz: the build failed (full log: $buildlog)"
  exit 1
fi

echo "fuzz: built ${#targets[@]} targets in $SECONDS s${FUZZ_SEED:+ (seed $FUZZ_SEED)}"

logs="$FUZZ_BUILD_DIR/logs"
mkdir -p "$logs" "$FUZZ_BUILD_DIR/artifacts"

run_one() {
  local name=$1 dir=$2 seconds=$3
  if grep -qx "$name" fuzz/long-targets 2>/dev/null; then
    seconds=$((seconds * 2))
  fi
  local minimum
  minimum=$(awk -v n="$name" '$1 == n { print $2 }' fuzz/min-seconds 2>/dev/null || true)
  if [ -n "$minimum" ] && [ "$minimum" -gt "$seconds" ]; then
    seconds=$minimum
  fi
  local corpus="$dir/corpus/$name"
  local seed=()
  [ -z "${FUZZ_SEED:-}" ] || seed=(-seed="$FUZZ_SEED")
  mkdir -p "$corpus"
  # New inputs go into the build's corpus; the seeds in the tree are only read.
  if "$dir/fuzz/fuzz_$name" "$corpus" "fuzz/corpus/$name" -max_total_time="$seconds" "${seed[@]}" -timeout=25 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
       >"$dir/logs/$name.log" 2>&1; then
    local runs
    runs=$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$dir/logs/$name.log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name ok ($runs runs)"
  else
    echo "fuzz: $name FAILED:"
    grep -aE 'runtime error|ERROR: |check failed|Test unit written|SUMMARY' "$dir/logs/$name.log" | head -n 6 | sed 's/^/    /'
    echo "    full log: $dir/logs/$name.log"
    return 1
  fi
}
export -f run_one

failed=0
printf '%s\n' "${targets[@]}" \
  | xargs -P "$JOBS" -I{} bash -c 'run_one "$1" "$2" "$3"' _ {} "$FUZZ_BUILD_DIR" "$FUZZ_SECONDS" || failed=1
if [ "$failed" -ne 0 ]; then
  echo "fuzz: FAILED (${#targets[@]} targets, ${FUZZ_SECONDS} s each)"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran at least ${FUZZ_SECONDS} s each without a finding"
