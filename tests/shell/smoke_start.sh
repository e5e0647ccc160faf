#!/usr/bin/env bash
# Starts the staged program as a user would on a first start, headless, with fresh data and HOME:
# the demo project with the Simulator, a recording that lasts until each kind of record has come
# fifteen times (three seconds at the Simulator's rate, longer on a loaded machine, at most a
# minute), then a clean end.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" 2>/dev/null; exit 1; }

timeout 120 "$stage/Bathovista" --offscreen --demo --start-simulator --record-until 15 --quit-after 60
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"

raw=$HOME/Documents/Bathovista/Demo/RawData/RAW00001
[ -f "$raw" ] || fail "no RAW file in the demo project's RawData folder"
# Every kind the Simulator sends is recorded all along; a kind short of fifteen means the wait
# ran into its limit.
for kind in POS DOP GPS DPT SPD HDG MOT SVS; do
  n=$(grep -c "^$kind " "$raw")
  [ "$n" -ge 15 ] || fail "$kind records: $n"
done
grep -q '^DEV 1 0 "Bathovista Simulator Plugin"' "$raw" || fail "the Simulator is not the file's device"
grep -q '^PRJ 160' "$raw" || fail "the demo project is not in UTM"

trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
grep -q '|4|\[Survey\] Starting Tervaloquine Bathovista \[9.4.32.1118\]\.\.\.' "$trace" || fail "start line"
grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" || fail "started logging"
grep -qF "[Survey] Stopped logging raw data to file: [$raw]." "$trace" || fail "stopped logging"
grep -qF "[Survey] Finished stopping plugins." "$trace" || fail "plug-ins not stopped"
grep -qF "[Project] Successfully loaded project." "$BATHOVISTA_DATA/Tracing/Trace_Processing.txt" \
  || fail "the demo project file was not read"
project=$HOME/Documents/Bathovista/Demo/demo.bvp
xmllint --noout "$project" || fail "the project file does not parse"
grep -q '<name>Demo</name>' "$project" || fail "the project's options were lost"
[ ! -e "$BATHOVISTA_DATA/Bathovista.running" ] || fail "run marker left after a clean end"
echo "smoke start: ok"
