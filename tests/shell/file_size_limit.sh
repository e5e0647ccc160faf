#!/usr/bin/env bash
# A file-size limit (ulimit -f, prlimit --fsize) below what the recording needs: the write that
# meets it fails with its reason instead of ending the program (SIGXFSZ). SIGTERM while recording
# ends the program by its own code, and the log says of every record whether it was kept or lost
# (how many).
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
# Smaller than a second and a half of recording, larger than the log.
limit=6000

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

# Every record of the recording is either on disk, as many fixes as the stop says it wrote, or
# counted lost in the log with the reason, and the exit code says so; never a part of it passing
# for the recording.
written=$(grep -F "[Survey] Stopped logging raw data to file: [$raw]. Written: " "$trace" | sed -n 's/.* records, \([0-9]*\) positions\..*/\1/p')
lost=$(sed -n "s/.*Raw data file \[${raw//\//\\/}\] could not be written anywhere: its \([0-9]*\) records are lost\..*/\1/p" "$trace")
if [ -n "$written" ]; then
  [ "$code" -eq 0 ] || fail "exit code $code with the recording written"
  [ "$(grep -c '^POS ' "$raw")" -eq "$written" ] || fail "$(grep -c '^POS ' "$raw") fixes on disk, $written written"
  grep -qF "[Survey] SIGTERM received: recording is stopped, the project saved and the program ended." "$trace" \
    || fail "the end is not told"
else
  [ "$code" -eq 1 ] || fail "exit code $code, not 1: the loss is not in the exit code"
  [ -n "$lost" ] && [ "$lost" -ge 1 ] || fail "the recording is neither written nor counted lost: $(grep -oE '[^|]*(Raw data file|could not)[^|]*' "$trace")"
  grep -qF "[Survey] Failed to write raw data file [$raw]: File too large" "$trace" || fail "the reason is not told"
  grep -qF "[Survey] SIGTERM received: the program ended, but not everything could be saved where it belongs (see above)." "$trace" \
    || fail "the end is not told"
  ! grep -q "^POS " "$raw" 2>/dev/null || fail "a part of the recording passes for the recording"
fi
echo "file size limit: exit $code; ${written:+$written fixes written and on disk}${lost:+$lost records counted lost}"
