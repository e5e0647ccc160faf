#!/usr/bin/env bash
# The program is killed (SIGKILL, as by a crash or a power cut) between the write of the auto-save
# of a recording and its rename: the whole recording so far lies in RawData under the writer's
# temporary name only. Started again, the project holds every fix once, in the recording's own
# file, and the start counts the records on disk in that file. The kill comes from a preloaded shim
# (kill_at_rename) at the first rename of a recording save. Takes a little over two minutes: the
# auto-save comes two minutes after the start. (A leftover beside an earlier save of the file is
# settled by the start tests of the shell suite, through the same open.)
set -u
stage=$1
shim=$2
root=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
[ -f "$shim" ] || { echo "FAIL: no shim [$shim]"; exit 1; }
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo
raw=$demo/RawData/RAW00001
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }
pos() { grep '^POS ' "$1"; }
records() { grep -v '^\(NAM\|CMT\|MOD\|VIS\|TZI\|HUN\|VUN\|PRJ\|DTM\|ELL\|PRM\|GEO\|ANT\|DFT\|VER\|BLD\|DEV\) ' "$1" | grep -c .; }

# Recording for 170 s: the auto-save (every 120 s; later on a loaded machine) is the first save.
BV_TEST_KILL_AT_RENAME=1 LD_PRELOAD=$shim "$stage/Bathovista" --offscreen --demo --start-simulator --record 170 \
  >"$root/out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null && break
  sleep 0.1
done
grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" || fail "recording did not start"
for _ in $(seq 1 2400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program was not killed at the auto-save"
wait "$pid"
code=$?
pid=
[ "$code" -eq 137 ] || fail "exit code $code, not SIGKILL: $(cat "$root/out")"
grep -q "kill_at_rename: killed before" "$root/out" || fail "not killed by the shim: $(cat "$root/out")"

# What the kill left: the recording so far under the temporary name only.
leftovers=$(cd "$demo/RawData" && ls -A | grep '^RAW00001\.new-')
[ "$(echo "$leftovers" | grep -c .)" -eq 1 ] || fail "RawData holds [$(ls -A "$demo/RawData" | tr '\n' ' ')]"
[ -e "$raw" ] && fail "RAW00001 was written before the kill"
cp "$demo/RawData/$leftovers" "$root/whole"
all=$(pos "$root/whole" | wc -l)
[ "$all" -ge 1 ] || fail "the auto-save holds no fix"

# Started again: the project is reopened (its run was cut short).
timeout 120 "$stage/Bathovista" --offscreen --quit-after 3 >"$root/out2" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "restart: exit code $code: $(cat "$root/out2")"
grep -qF "[Survey] The previous run did not end cleanly; reopening project: [$demo/demo.bvp]." "$trace" || fail "not reopened"

# RawData holds the recording once, under its own name: every fix of the save at the stop, each once.
names=$(cd "$demo/RawData" && ls -A | tr '\n' ' ')
[ "$names" = "BIN00001 RAW00001 " ] || [ "$names" = "RAW00001 " ] || fail "RawData holds [$names]"
cmp -s "$raw" "$root/whole" || fail "RawData/RAW00001 holds $(pos "$raw" | wc -l) fixes, the auto-save $all"
[ -z "$(pos "$raw" | sort | uniq -d)" ] || fail "fixes held twice"
grep -qF "[Survey] [$demo/RawData/$leftovers] was left by a save of [$raw] that did not end: [$raw] is missing; it takes its place ($(records "$root/whole") records)." "$trace" \
  || fail "the settling is not told"
grep -qF "names itself" "$trace" && fail "a temporary file was read as a recording"
grep -qF "[Survey] Recording RAW00001 was cut short when the previous run ended: [$raw] holds $(records "$root/whole") records on disk" "$trace" \
  || fail "the records on disk are not counted in the recording's file"
echo "killed at the auto-save's rename: auto-save $all fixes, RawData $(pos "$raw" | wc -l), each once"
