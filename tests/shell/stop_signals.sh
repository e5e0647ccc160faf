#!/usr/bin/env bash
# A stop by the system while the Simulator records: SIGTERM (shutdown, service stop), SIGHUP (the
# terminal went) and SIGINT (Ctrl+C) each end the staged program in order: the RAW file written as
# at a normal stop, the project saved, no run marker left. The signals that come with the first
# never cut that stop short: a second signal at once (SIGTERM then SIGHUP as a service manager
# sends them, the same one twice) or a closed terminal (the shell's SIGHUP and the kernel's).
# Only a repeat once the stop has been held up for seconds ends the program at once, and the log
# says what was not saved.
set -u
set -m   # job control: a background job keeps SIGINT (without it the shell ignores it there)
stage=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" 2>/dev/null; exit 1; }

fresh() {
  root=$(mktemp -d)
  export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
  unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
  mkdir -p "$HOME"
  trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
  demo=$HOME/Documents/Bathovista/Demo
  raw=$demo/RawData/RAW00001
}
started() { grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null; }
wait_started() {
  for _ in $(seq 1 600); do started && return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  fail "$2: recording did not start"
}
wait_gone() {
  for _ in $(seq 1 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1"
  fail "$2: the program did not end"
}
# The recording kept on disk against the fixes produced while recording (one every 100 ms).
check_kept() {
  local case=$1
  [ -f "$raw" ] || fail "$case: no RAW file: the recording was lost"
  kept=$(grep -c '^POS ' "$raw")
  [ "$kept" -ge 1 ] || fail "$case: no fix in the RAW file"
  grep -qF "[Survey] Stopped logging raw data to file: [$raw]." "$trace" || fail "$case: stopped logging"
  grep -qF "[Survey] Finished stopping plugins." "$trace" || fail "$case: plug-ins not stopped"
  [ ! -e "$BATHOVISTA_DATA/Bathovista.running" ] || fail "$case: run marker left"
  ! grep -qF "ends at once" "$trace" || fail "$case: the orderly stop was cut short"
  awk -F'|' -v raw="$raw" -v kept="$kept" -v c="$case" '
    index($0, "Started logging raw data to file: [" raw "]") { start = $2 }
    /SIG[A-Z]+ received: / && !stop { stop = $2 }
    END { printf "%s: recorded %.1f s, about %d fixes produced, %d kept\n", c, stop - start, (stop - start) * 10, kept }' "$trace"
}

# Signals sent by kill, one or two at once; the first one names the log line.
for signals in TERM HUP INT "TERM HUP" "HUP HUP" "INT INT"; do
  fresh
  first=${signals%% *}
  "$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >"$root/out" 2>&1 &
  pid=$!
  wait_started $pid "$signals"
  sleep 2   # the length of the recording
  # Two different signals at once; the same one twice 0.2 s apart (sent at once, the system would
  # deliver it once).
  second=${signals#* }
  kill -"$first" $pid
  if [ "$signals" != "$first" ]; then
    [ "$second" != "$first" ] || sleep 0.2
    kill -"$second" $pid
  fi
  wait_gone $pid "$signals"
  if [ "$signals" != "$first" ]; then
    grep -q "SIG${signals##* } received [0-9.]* s into the orderly stop: part of that stop" "$trace" \
      || fail "$signals: the second signal is not logged as part of the stop"
  fi
  wait $pid
  code=$?
  [ "$code" -eq 0 ] || fail "$signals: exit code $code"
  grep -qF "[Survey] SIG$first received: recording is stopped, the project saved and the program ended." "$trace" \
    || fail "$signals: not logged"
  check_kept "$signals"
  rm -rf "$root"
done

# The program in the foreground of an interactive shell on a terminal that is closed.
fresh
python3 "$here/close_terminal.py" "$root/pid" "$trace" "[Survey] Started logging raw data to file: [$raw]." 3 \
  "$stage/Bathovista" --offscreen --demo --start-simulator --record 600 || fail "terminal: $(cat "$root/pid" 2>/dev/null)"
pid=$(cat "$root/pid")
wait_gone "$pid" "terminal"
echo "terminal closed: $(grep -c 'SIGHUP received' "$trace") SIGHUP lines in the log"
grep -qF "[Survey] SIGHUP received: recording is stopped, the project saved and the program ended." "$trace" \
  || fail "terminal: not logged"
check_kept "terminal closed"
rm -rf "$root"

# A stop held up by another program that holds the lock of the settings file (a live process
# named in the lock, as Qt's lock files name their owner): Ctrl+C pressed again 5 s later ends
# the program at once and says so; the recording, written before the hold-up, is on disk.
fresh
"$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >"$root/out" 2>&1 &
pid=$!
wait_started $pid "held up"
sleep 2   # the length of the recording: it has fixes to write before the hold-up
sleep 120 &
holder=$!
printf '%s\nsleep\n%s\n' "$holder" "$(uname -n)" >"$XDG_CONFIG_HOME/Tervaloquine/Bathovista.ini.lock"
kill -INT $pid
for _ in $(seq 1 600); do
  grep -qF "[Survey] Stopped logging raw data to file: [$raw]." "$trace" && break
  sleep 0.1
done
sleep 5   # the person waits, then presses Ctrl+C again
kill -0 $pid 2>/dev/null || { kill $holder; fail "held up: the program ended before the stop was held up"; }
kill -INT $pid
wait_gone $pid "held up"
wait $pid
code=$?
kill $holder
[ "$code" -eq 130 ] || fail "held up: exit code $code, not 130 (SIGINT)"
grep -q "\[Survey\] SIGINT received again [0-9.]* s into the orderly stop: the program ends at once. Not saved: " "$trace" \
  || fail "held up: the end at once is not logged"
! grep -qF "the project saved and the program ended" "$trace" || fail "held up: the log says it ended in order"
echo "held up: $(grep -c '^POS ' "$raw") fixes on disk; $(grep -o 'SIGINT received again [^|]*' "$trace")"
rm -rf "$root"
echo "stop signals: ok"
