#!/usr/bin/env bash
# Two programs started with one HOME. The first records into the demo project; the second, asked
# to record into the same project, is told at once, records nothing and ends with a failure, and
# neither takes the other's live run for a run that did not end. At the first one's stop another
# process holds the settings lock and has not touched it for nearly the time after which a lock
# counts as left behind: the stop waits for it, takes it over and says whose lock and why. Every
# fix the first one says it wrote is in its RAW file and in the Backups copy.
set -u
stage=$1
root=$(mktemp -d)
pid=
holder=
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
  [ -z "$holder" ] || kill "$holder" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo
project=$demo/demo.bvp
raw=$demo/RawData/RAW00001
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }

"$stage/Bathovista" --offscreen --demo --start-simulator --record 600 >"$root/first.out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null && break
  sleep 0.1
done
grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" || fail "first: recording did not start"

# When the first program started, as the system counts it: boot time plus the start in clock ticks.
ticks=$(sed 's/.*) //' "/proc/$pid/stat" | awk '{print $20}')
started=$(( $(awk '/^btime /{print $2}' /proc/stat) + ticks / $(getconf CLK_TCK) ))
reason="The project [$project] is open in another Bathovista program (pid $pid on $(uname -n), started $(date -u -d "@$started" '+%Y-%m-%d %H:%M:%S UTC')): it is not opened here, and nothing is recorded into it from here. Close it there first."

timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator --record 2 --quit-after 6 >"$root/second.out" 2>&1
code=$?
[ "$code" -ne 124 ] || fail "second: the program did not end"
[ "$code" -eq 1 ] || fail "second: exit code $code, not 1 ($(grep -c 'Started logging' "$trace") recordings started)"
grep -qxF "Bathovista: $reason" "$root/second.out" || fail "second: the reason is not on stderr: $(cat "$root/second.out")"
grep -qF "|1|[Survey] $reason" "$trace" || fail "second: the reason is not in the log"
grep -qF "|1|[Survey] --record: nothing is recorded; the program ends." "$trace" || fail "second: the end is not logged"
[ "$(grep -c 'Started logging raw data' "$trace")" -eq 1 ] || fail "second: it recorded"
kill -0 "$pid" 2>/dev/null || fail "first: it ended with the second"
ls "$BATHOVISTA_DATA"/Bathovista.*.running >/dev/null 2>&1 && fail "second: its run marker was left"
sed -n 1p "$BATHOVISTA_DATA/Bathovista.running" | grep -qxF "$project" || fail "first: its run marker was replaced"

# A process that holds the settings lock, untouched for 29 s, when the first program stops.
sleep 120 &
holder=$!
lock=$XDG_CONFIG_HOME/Tervaloquine/Bathovista.ini.lock
ini=$XDG_CONFIG_HOME/Tervaloquine/Bathovista.ini
printf '%s\nsleep\n%s\n' "$holder" "$(uname -n)" >"$lock"
touch -d "@$(( $(date +%s) - 29 ))" "$lock"
touch "$root/planted"
kill -TERM "$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "first: the program did not end"
wait "$pid"
code=$?
pid=
[ "$code" -eq 0 ] || fail "first: exit code $code"
grep -qF "[Survey] SIGTERM received: recording is stopped, the project saved and the program ended." "$trace" \
  || fail "first: the orderly stop is not logged"
taken="\[Survey\] The settings lock \[$lock\] of process $holder \(sleep\) was taken over after waiting [0-9]+\.[0-9] s, and the settings were written into \[$ini\]: that process still runs, but its lock had not changed for (3[0-9]|4[0-9])\.[0-9] s, and a lock unchanged for longer than 30 s counts as left behind\."
[ "$(grep -cE "$taken" "$trace")" -eq 1 ] || fail "first: the lock taken over is not told once: $(grep -o 'settings lock [^|]*' "$trace")"
[ "$ini" -nt "$root/planted" ] || fail "first: the settings were not written"

# Every fix the first program says it wrote is on disk, in RawData and in Backups.
written=$(grep -F "[Survey] Stopped logging raw data to file: [$raw]. Written: " "$trace" | sed -n 's/.* records, \([0-9]*\) positions\..*/\1/p')
[ "$(grep -c 'Written: ' "$trace")" -eq 1 ] || fail "not one recording written"
kept=$(grep -c '^POS ' "$raw")
[ -n "$written" ] && [ "$kept" -eq "$written" ] || fail "$kept fixes on disk, ${written:-an unknown number} written"
cmp -s "$raw" "$demo/Backups/RAW00001" || fail "the Backups copy differs from the recording"
! grep -qE "did not end cleanly|cut short" "$trace" || fail "a live run taken for one that did not end: $(grep -oE '[^|]*(did not end cleanly|cut short)[^|]*' "$trace")"
ls "$BATHOVISTA_DATA"/*.running >/dev/null 2>&1 && fail "run markers left: $(ls "$BATHOVISTA_DATA"/*.running)"
echo "shared home: second told and out (exit 1); $kept fixes on disk of $written written; $(grep -oE 'settings lock [^|]* taken over after waiting [0-9.]+ s' "$trace")"
