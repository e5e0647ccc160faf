#!/usr/bin/env bash
# The staged program's headless start and end under memcheck (BV_MEMCHECK, set by CTest): the
# main window with every pane, the Simulator's window and plug-in, a short recording, then the
# program's own end, which destroys every window. Any memory error fails the run.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
[ -n "${BV_MEMCHECK:-}" ] || { echo "FAIL: BV_MEMCHECK is not set"; exit 1; }
# shellcheck disable=SC2086
QT_QPA_PLATFORM=offscreen timeout 900 $BV_MEMCHECK --log-file="$root/memcheck.txt" \
  "$stage/Bathovista" --demo --start-simulator --record 2 --quit-after 8
code=$?
if [ "$code" -ne 0 ]; then
  echo "FAIL: exit code $code"
  cat "$root/memcheck.txt"
  echo "--- trace"
  cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" 2>/dev/null
  exit 1
fi
grep -q "ERROR SUMMARY: 0 errors" "$root/memcheck.txt" || { cat "$root/memcheck.txt"; echo "FAIL: memcheck errors"; exit 1; }
echo "memcheck start: ok"
