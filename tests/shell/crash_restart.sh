#!/usr/bin/env bash
# A run killed with SIGKILL leaves its run marker; the next start reopens the project it names
# (and does not relaunch anything by itself) with the device the killed demo run set up. A clean
# end removes the marker. A run killed while recording leaves the RAW file it was writing in the
# marker, and the next start names that recording and the records of it on disk.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
marker=$BATHOVISTA_DATA/Bathovista.running
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo/demo.bvp
fail() { echo "FAIL: $*"; cat "$trace" 2>/dev/null; exit 1; }

"$stage/Bathovista" --offscreen --demo >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$marker" ] && grep -q "Finished starting plugins" "$trace" 2>/dev/null && break
  sleep 0.1
done
[ -s "$marker" ] || { kill -9 $pid; fail "no run marker while running"; }
kill -9 $pid
wait $pid 2>/dev/null
# The marker names the project, then the recording (none), then the run: process, host, start.
[ "$(sed -n 1p "$marker")" = "$demo" ] || fail "marker names [$(sed -n 1p "$marker")], not the demo project"
[ -z "$(sed -n 2p "$marker")" ] && [ "$(sed -n 3p "$marker")" = "$pid" ] && [ "$(sed -n 4p "$marker")" = "$(uname -n)" ] \
  || fail "marker does not name the killed run (pid $pid on $(uname -n)): $(cat "$marker")"

# The next start, without --demo and with the recent list ignored (factory setting), reopens it.
timeout 60 "$stage/Bathovista" --offscreen --quit-after 2 >/dev/null 2>&1
code=$?
[ "$code" -eq 0 ] || fail "second start exit code $code"
grep -qF "[Survey] The previous run did not end cleanly; reopening project: [$demo]." "$trace" || fail "not reopened"
[ ! -e "$marker" ] || fail "marker left after a clean end"
[ "$(grep -c 'Starting Tervaloquine Bathovista' "$trace")" -eq 2 ] || fail "the program was started again by itself"
# The demo's Simulator was written to the configuration when --demo set it up, so the restart
# without --demo has it as device.
[ "$(grep -cF '[Survey] Plugin has been started without errors: [Bathovista Simulator Plugin].' "$trace")" -eq 2 ] \
  || fail "the second start did not start the demo's Simulator"

# Killed while recording.
"$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >/dev/null 2>&1 &
pid=$!
raw=
for _ in $(seq 1 300); do
  raw=$(grep -o 'Started logging raw data to file: \[[^]]*\]' "$trace" 2>/dev/null | tail -1 | sed 's/.*\[\(.*\)\]/\1/')
  [ -n "$raw" ] && [ "$(sed -n 2p "$marker" 2>/dev/null)" = "$raw" ] && break
  sleep 0.1
done
[ -n "$raw" ] || { kill -9 $pid; fail "recording did not start"; }
[ "$(sed -n 2p "$marker")" = "$raw" ] || { kill -9 $pid; fail "the marker does not name the recording [$raw]"; }
kill -9 $pid
wait $pid 2>/dev/null
timeout 60 "$stage/Bathovista" --offscreen --quit-after 1 >/dev/null 2>&1
code=$?
[ "$code" -eq 0 ] || fail "start after the recording was cut short: exit code $code"
# Records reach the RAW file when recording stops (or at an auto-save, minutes apart): none here.
grep -qF "[Survey] Recording ${raw##*/} was cut short when the previous run ended: none of its records are on disk ([$raw] was never written)." "$trace" \
  || fail "the recording cut short is not named"
[ ! -e "$marker" ] || fail "marker left after a clean end"
echo "crash restart: ok"
