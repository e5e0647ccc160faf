#!/usr/bin/env bash
# Faults that must not hold up an unattended start: every run ends by itself (timeout gives 124).
#  - a damaged project file without a complete backup (cut short, empty): the start goes on
#    without the project and --quit-after ends it;
#  - RawData is a file, so the recording cannot be written when recording stops nor at the quit:
#    the quit ends the program with exit code 1 and the recording is kept in the project's
#    Backups folder, which the log names.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" 2>/dev/null; exit 1; }

# A fresh HOME and data folder with the demo project installed as a first start installs it.
fresh() {
  rm -rf "$root/home" "$root/data"
  export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
  unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
  demo=$HOME/Documents/Bathovista/Demo
  mkdir -p "$demo"
  cp -r "$stage/data/Demo/." "$demo/"
  rm -f "$demo/Backups/demo.bvp"
  trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
}

for damage in "truncate -s 800" "truncate -s 0"; do
  fresh
  $damage "$demo/demo.bvp"
  timeout 60 "$stage/Bathovista" --offscreen --quit-after 1 "$demo/demo.bvp" >"$root/out" 2>&1
  code=$?
  [ "$code" -ne 124 ] || fail "$damage: the start waited for an answer nobody gives"
  grep -q "|9|\[Project\] " "$trace" || fail "$damage: the damage is not reported"
  grep -qF "[Survey] Unattended start: no project could be opened; an untitled project is used." "$trace" \
    || fail "$damage: the start did not go on without the project"
done

fresh
rm -rf "$demo/RawData"
echo "not a folder" >"$demo/RawData"
timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator --record 2 --quit-after 4 >"$root/out" 2>&1
code=$?
[ "$code" -ne 124 ] || fail "failed save: the quit waited for an answer nobody gives"
[ "$code" -eq 1 ] || fail "failed save: exit code $code, not 1"
rescued=$demo/Backups/RAW00001
grep -qF "[Survey] Raw data file [$demo/RawData/RAW00001] could not be written; its " "$trace" \
  || fail "failed save: the log does not say what became of the recording"
grep -qF "records are kept in [$rescued]." "$trace" || fail "failed save: the log does not name [$rescued]"
[ "$(grep -c '^POS ' "$rescued")" -ge 1 ] || fail "failed save: no fix in [$rescued]"
[ "$(cat "$demo/RawData")" = "not a folder" ] || fail "failed save: the file in the way was changed"
echo "unattended faults: ok"
