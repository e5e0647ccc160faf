#!/usr/bin/env bash
# A stop by the system while the Simulator records: SIGTERM (shutdown, service stop), SIGHUP (the
# terminal went) and SIGINT (Ctrl+C) each end the staged program in order: the RAW file written as
# at a normal stop, the project saved, no run marker left. The signals that come with the first
# never cut that stop short: a second signal at once (SIGTERM then SIGHUP as a service manager
# sends them, the same one twice) or a closed terminal (the shell's SIGHUP and the kernel's).
# Only a repeat once the stop has been held up for seconds ends the program at once, and the log
# says what was not saved; a step of the stop that is held up says what it waits for. Every fix
# the program says it wrote at the stop is in the RAW file.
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
# The fixes the program says it wrote when recording stopped; empty when it did not say so.
fixes_written() {
  grep -F "[Survey] Stopped logging raw data to file: [$raw]. Written: " "$trace" | sed -n 's/.* records, \([0-9]*\) positions\..*/\1/p'
}
# The recording kept on disk against the fixes the program wrote at the stop and those produced
# while recording (one every 100 ms).
check_kept() {
  local case=$1
  [ -f "$raw" ] || fail "$case: no RAW file: the recording was lost"
  kept=$(grep -c '^POS ' "$raw")
  [ "$kept" -ge 1 ] || fail "$case: no fix in the RAW file"
  written=$(fixes_written)
  [ -n "$written" ] || fail "$case: the stop does not say what it wrote"
  [ "$kept" -eq "$written" ] || fail "$case: $written fixes written at the stop, $kept in the RAW file"
  grep -qF "[Survey] Finished stopping plugins." "$trace" || fail "$case: plug-ins not stopped"
  [ ! -e "$BATHOVISTA_DATA/Bathovista.running" ] || fail "$case: run marker left"
  ! grep -qF "ends at once" "$trace" || fail "$case: the orderly stop was cut short"
  awk -F'|' -v raw="$raw" -v kept="$kept" -v c="$case" '
    index($0, "Started logging raw data to file: [" raw "]") { start = $2 }
    /SIG[A-Z]+ received: / && !stop { stop = $2 }
    END { printf "%s: recorded %.1f s, about %d fixes produced, %d kept\n", c, stop - start, (stop - start) * 10, kept }' "$trace"
}

# A stop held up by another program that holds the lock of the settings file (a live process
# named in the lock, as Qt's lock files name their owner): the log says, while it waits, what it
# waits for; Ctrl+C pressed again 5 s later ends the program at once and says so. The recording,
# written before the hold-up, is on disk and no longer named in the run marker, so the next start
# (the first case below, with the same files) does not take it for a recording cut short.
fresh
"$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >"$root/out" 2>&1 &
pid=$!
wait_started $pid "held up"
sleep 2   # the length of the recording: it has fixes to write before the hold-up
sleep 120 &
holder=$!
lock=$XDG_CONFIG_HOME/Tervaloquine/Bathovista.ini.lock
printf '%s\nsleep\n%s\n' "$holder" "$(uname -n)" >"$lock"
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
waits=$(grep -c "\[Survey\] The orderly stop is held up: " "$trace")
# The window writes its layout into the settings as it closes.
grep -qE "\[Survey\] The orderly stop is held up: (saving the project \[.*\] and )?closing the window has taken [0-9.]+ s so far, waiting for the settings lock \[$lock\] held by another process \(sleep, pid $holder\)\." "$trace" \
  || fail "held up: the log does not say what the stop waits for ($waits lines of a step held up)"
[ "$waits" -eq 1 ] || fail "held up: $waits lines of a step held up, not one"
written=$(fixes_written)
[ -n "$written" ] && [ "$(grep -c '^POS ' "$raw")" -eq "$written" ] \
  || fail "held up: $(grep -c '^POS ' "$raw") fixes on disk, ${written:-an unknown number} written at the stop"
[ -f "$BATHOVISTA_DATA/Bathovista.running" ] || fail "held up: no run marker after the end at once"
[ -z "$(sed -n 2p "$BATHOVISTA_DATA/Bathovista.running")" ] \
  || fail "held up: the run marker still names the recording [$(sed -n 2p "$BATHOVISTA_DATA/Bathovista.running")]"
echo "held up: $(grep -c '^POS ' "$raw") fixes on disk of $written written; $(grep -o 'The orderly stop is held up: [^|]*' "$trace"); $(grep -o 'SIGINT received again [^|]*' "$trace")"
# The next start reads its own log.
mv "$trace" "$root/held-up-trace.txt"
after_held_up=$raw

# Signals sent by kill, one or two at once; the first one names the log line.
for signals in TERM HUP INT "TERM HUP" "HUP HUP" "INT INT"; do
  if [ -n "${after_held_up:-}" ]; then
    raw=$demo/RawData/RAW00002
  else
    fresh
  fi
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
  # Two different signals pending at once are delivered in the kernel's order (the lower number
  # first), not in the order sent: one of the pair starts the stop, the other is part of it.
  stopper=$first
  if [ "$second" != "$first" ] &&
     grep -qF "[Survey] SIG$second received: recording is stopped, the project saved and the program ended." "$trace"; then
    stopper=$second
  fi
  if [ "$signals" != "$first" ]; then
    other=$second
    [ "$stopper" = "$first" ] || other=$first
    grep -q "SIG$other received [0-9.]* s into the orderly stop: part of that stop" "$trace" \
      || fail "$signals: SIG$other (after SIG$stopper) is not logged as part of the stop"
  fi
  wait $pid
  code=$?
  [ "$code" -eq 0 ] || fail "$signals: exit code $code"
  grep -qF "[Survey] SIG$stopper received: recording is stopped, the project saved and the program ended." "$trace" \
    || fail "$signals: not logged"
  check_kept "$signals"
  if [ -n "${after_held_up:-}" ]; then
    ! grep -qF "[Survey] Recording ${after_held_up##*/} was cut short" "$trace" \
      || fail "after the held-up stop: the recording written before the end at once is called cut short: $(grep -o 'Recording [^|]*cut short[^|]*' "$trace")"
    after_held_up=
  fi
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

echo "stop signals: ok"
