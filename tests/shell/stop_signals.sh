#!/usr/bin/env bash
# A stop by the system while the Simulator records: SIGTERM (shutdown, service stop), SIGHUP (the
# terminal went) and SIGINT (Ctrl+C) each end the staged program in order: exit code 0, the RAW
# file written as at a normal stop, the project saved, no run marker left.
set -u
set -m   # job control: a background job keeps SIGINT (without it the shell ignores it there)
stage=$1
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" 2>/dev/null; exit 1; }

for sig in TERM HUP INT; do
  root=$(mktemp -d)
  export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
  unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
  mkdir -p "$HOME"
  trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
  raw=$HOME/Documents/Bathovista/Demo/RawData/RAW00001

  "$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >"$root/out" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null && break
    sleep 0.1
  done
  grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null \
    || { kill -9 $pid; fail "SIG$sig: recording did not start"; }
  sleep 3   # the length of the recording
  kill -"$sig" $pid
  for _ in $(seq 1 600); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $pid 2>/dev/null; then
    kill -9 $pid
    fail "SIG$sig: the program did not end"
  fi
  wait $pid
  code=$?
  [ "$code" -eq 0 ] || fail "SIG$sig: exit code $code"
  [ -f "$raw" ] || fail "SIG$sig: no RAW file: the recording was lost"
  kept=$(grep -c '^POS ' "$raw")
  [ "$kept" -ge 1 ] || fail "SIG$sig: no fix in the RAW file"
  grep -qF "[Survey] SIG$sig received: recording is stopped, the project saved and the program ended." "$trace" \
    || fail "SIG$sig: not logged"
  grep -qF "[Survey] Stopped logging raw data to file: [$raw]." "$trace" || fail "SIG$sig: stopped logging"
  grep -qF "[Survey] Finished stopping plugins." "$trace" || fail "SIG$sig: plug-ins not stopped"
  [ ! -e "$BATHOVISTA_DATA/Bathovista.running" ] || fail "SIG$sig: run marker left"
  # Fixes produced while recording (the Simulator makes one every 100 ms) against fixes kept.
  awk -F'|' -v raw="$raw" -v kept="$kept" -v sig="SIG$sig" '
    index($0, "Started logging raw data to file: [" raw "]") { start = $2 }
    index($0, "received: recording is stopped") { stop = $2 }
    END { printf "%s: recorded %.1f s, about %d fixes produced, %d kept\n", sig, stop - start, (stop - start) * 10, kept }' "$trace"
  rm -rf "$root"
done
echo "stop signals: ok"
