#!/usr/bin/env bash
# Measures what CI costs: clones a commit into a fresh folder and runs .ci/run there pinned to two
# cores with the compiler cache off, as a new 2-core machine would. Prints the wall time of each
# phase (set-up, configure, build, fuzz, tests), the peak memory and the build's cost per line.
# Usage: scripts/ci-cost.sh [commit] (default HEAD)
# Environment: CORES (0,1), KEEP=1 keeps the clone, OUT (folder for the log; default a temp folder).
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:-HEAD}
cores=${CORES:-0,1}
ncores=$(awk -F, '{print NF}' <<<"$cores")
commit=$(git rev-parse "$rev")
work=$(mktemp -d "${TMPDIR:-/tmp}/bv-ci-cost.XXXXXX")
out=${OUT:-$work}
mkdir -p "$out"
log="$out/ci-run.log"
git clone -q --no-local . "$work/repo"
git -C "$work/repo" checkout -q "$commit"
# The shared data folder sits beside the checkout, as CI lays it.
[ -d ../shared ] && ln -s "$(cd ../shared && pwd)" "$work/shared"

lines=$(cd "$work/repo" && git ls-files -- '*.cpp' '*.h' '*.inc' | xargs cat | wc -l)

start=$(date +%s)
status=0
(
  cd "$work/repo"
  export CI=true CCACHE_DISABLE=1 JOBS=$ncores
  taskset -c "$cores" /usr/bin/time -v -o "$out/time.txt" bash .ci/run </dev/null 2>&1 \
    | while IFS= read -r l; do printf '%s %s\n' "$(date +%s)" "$l"; done
  exit "${PIPESTATUS[0]}"
) >"$log" || status=$?
end=$(date +%s)

# Phase boundaries are the first line each phase prints; the main build ends at its last step.
first() { grep -m1 -E "$1" "$log" | cut -d' ' -f1; }
t_cfg=$(first ' -- (The CXX compiler|Configuring)')
t_build=$(first ' \[1/[0-9]+\]')
t_fuzz=$(grep -E ' \[[0-9]+/[0-9]+\] ' "$log" | tail -n 1 | cut -d' ' -f1)
t_fuzzrun=$(first ' fuzz: built ')
t_test=$(first ' Test project ')
t_cfg=${t_cfg:-$start}; t_build=${t_build:-$t_cfg}; t_fuzz=${t_fuzz:-$t_build}; t_test=${t_test:-$end}
t_fuzzrun=${t_fuzzrun:-$t_fuzz}

echo "ci-cost: commit $(git rev-parse --short "$commit"), cores $cores, compiler cache off"
echo "ci-cost: exit status $status (log: $log)"
printf 'ci-cost: set-up %d s, configure %d s, build %d s, fuzz build %d s, fuzz runs %d s, tests %d s\n' \
  $((t_cfg - start)) $((t_build - t_cfg)) $((t_fuzz - t_build)) $((t_fuzzrun - t_fuzz)) $((t_test - t_fuzzrun)) \
  $((end - t_test))
printf 'ci-cost: whole run %d s (%.1f min)\n' $((end - start)) "$(echo "($end - $start) / 60" | bc -l)"
grep -E 'Maximum resident set size|Percent of CPU' "$out/time.txt" | sed 's/^\s*/ci-cost: /'
build_s=$((t_fuzz - t_build))
printf 'ci-cost: %d lines of C++ (.cpp, .h, .inc), build %.2f s per 1,000 lines\n' "$lines" \
  "$(echo "$build_s * 1000 / $lines" | bc -l)"
grep -E 'tests passed|tests failed|fuzz: all|fuzz: FAILED' "$log" | tail -n 2 | cut -d' ' -f2- | sed 's/^/ci-cost: /'
[ "${KEEP:-0}" = 1 ] || rm -rf "$work/repo"
exit "$status"
