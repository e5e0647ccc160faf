#!/usr/bin/env bash
# A file-size limit (ulimit -f, prlimit --fsize) below what the recording needs: the write that
# meets it fails with its reason instead of ending the program (SIGXFSZ). SIGTERM while recording
# ends the program by its own code, and the log says of every record whether it was kept (where)
# or lost (how many).
set -u
stage=$1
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
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
raw=$HOME/Documents/Bathovista/Demo/RawData/RAW00001
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }
# Smaller than a second and a half of recording, larger than the log and the settings files.
limit=10000

"$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >"$root/out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null && break
  sleep 0.1
done
grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" || fail "recording did not start"
# The demo project is in place: the limit holds from now on.
prlimit --pid "$pid" --fsize=$limit:$limit || fail "prlimit"
sleep 1.5
kill -TERM "$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid"
code=$?
pid=
[ "$code" -le 1 ] || fail "exit code $code: the program was ended by a signal ($(kill -l $((code - 128)) 2>/dev/null))"

# The recording could not be written where it belongs, nor anywhere else under the limit: the log
# counts what is lost; nothing of it passes for a recording.
lost=$(grep -oF "[Survey] Raw data file [$raw] could not be written anywhere: its " "$trace" | wc -l)
records=$(sed -n "s/.*Raw data file \[${raw//\//\\/}\] could not be written anywhere: its \([0-9]*\) records are lost\..*/\1/p" "$trace")
[ "$code" -eq 1 ] || fail "exit code $code, not 1: the loss is not in the exit code"
[ "$lost" -eq 1 ] && [ "${records:-0}" -ge 20 ] || fail "the lost records are not counted in the log: $(grep -oE '[^|]*(Raw data file|could not)[^|]*' "$trace")"
grep -qF "[Survey] Failed to write raw data file [$raw]: File too large" "$trace" || fail "the reason is not told"
grep -qF "[Survey] SIGTERM received: the program ended, but not everything could be saved where it belongs (see above)." "$trace" \
  || fail "the end is not told"
! grep -q "^POS " "$raw" 2>/dev/null || fail "a part of the recording passes for the recording"
echo "file size limit: exit $code; $(grep -oE 'Raw data file [^|]*' "$trace")"
