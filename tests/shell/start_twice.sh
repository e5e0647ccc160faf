#!/usr/bin/env bash
# The README's headless command run twice with the same fresh HOME, then once more without
# --demo: the configuration and the demo project exist from the first run, and every start must
# still record and end by itself (nothing waits on a dialog nobody can see).
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
rawdata=$HOME/Documents/Bathovista/Demo/RawData
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }

run() {
  local label=$1
  shift
  QT_QPA_PLATFORM=offscreen timeout 90 "$stage/Bathovista" "$@" --start-simulator --record 3 --quit-after 6 \
    >"$root/$label.out" 2>&1
  local code=$?
  [ "$code" -ne 124 ] || fail "$label: the program did not end (it waited on something)"
  [ "$code" -eq 0 ] || fail "$label: exit code $code"
}

run first --demo
run second --demo
run third
for n in 1 2 3; do
  raw=$rawdata/$(printf 'RAW%05d' "$n")
  [ -f "$raw" ] || fail "start $n recorded no RAW file ($raw)"
  c=$(grep -c '^POS ' "$raw")
  [ "$c" -ge 5 ] || fail "start $n: $c positions"
done
[ "$(grep -c 'Starting Tervaloquine Bathovista' "$trace")" -eq 3 ] || fail "not three starts"
[ "$(grep -cF '[Survey] Finished stopping plugins.' "$trace")" -eq 3 ] || fail "not three clean ends"
[ ! -e "$BATHOVISTA_DATA/Bathovista.running" ] || fail "run marker left after a clean end"
echo "start twice: ok"
