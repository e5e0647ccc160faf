#!/usr/bin/env bash
# Who records into a project is decided by the lock the running program holds, not by what its
# run marker says. Two programs started in the same instant on one project: exactly one records,
# the other is told and ends with a failure, and every fix the recorder says it wrote is on disk.
# A second program naming the project through a link to its folder stays out the same way. A run
# marker left by a program that died (on a host since renamed, or with a start time that no
# longer reads as it did) is a run that did not end: its recording is told, nothing is refused.
set -u
stage=$1
tries=${2:-10}
root=$(mktemp -d)
pids=
cleanup() {
  for p in $pids; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }
refused='is open in another Bathovista program \(pid [0-9]+ on [^ ]+, started [^)]*\): it is not opened here'

# Every recording a "Written" line counts holds that many fixes on disk; prints their number.
check_written() {
  local label=$1 count=0 file fixes
  while IFS= read -r line; do
    file=$(sed -n 's/.*Stopped logging raw data to file: \[\([^]]*\)\]\. Written: .*/\1/p' <<<"$line")
    fixes=$(sed -n 's/.* records, \([0-9]*\) positions\..*/\1/p' <<<"$line")
    [ -f "$file" ] || fail "$label: [$file] is not on disk"
    [ "$(grep -c '^POS ' "$file")" -eq "$fixes" ] || fail "$label: [$file] holds $(grep -c '^POS ' "$file") fixes, $fixes written"
    count=$((count + 1))
  done < <(grep -F 'Stopped logging raw data to file: ' "$trace")
  echo "$count"
}

start() {
  "$stage/Bathovista" --offscreen --demo --start-simulator --record 0.3 --quit-after 1.4 "$@" >>"$root/out" 2>&1
}
# The second program of a pair keeps its own data folder (its own log: under load a log shared by
# two programs may miss a line of one); the project and the settings are the same.
start2() {
  BATHOVISTA_DATA=$root/data2 start "$@"
}
trace2=$root/data2/Tracing/Trace_General.txt
logs=$root/logs.txt
both_logs() { cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" "$trace2" >"$logs" 2>/dev/null; trace=$logs; }

# The demo project, installed by one run that records.
start || fail "install: exit code $?"
[ "$(check_written install)" -eq 1 ] || fail "install: not one recording"

# Two starts in the same instant.
own=$trace
for try in $(seq 1 "$tries"); do
  rm -f "$own" "$trace2"
  start & a=$!
  start2 & b=$!
  pids="$a $b"
  wait "$a"; ca=$?
  wait "$b"; cb=$?
  pids=
  both_logs
  [ "$(grep -c 'Started logging raw data' "$trace")" -eq 1 ] \
    || fail "same instant $try: $(grep -c 'Started logging raw data' "$trace") recordings started (exit codes $ca $cb)"
  [ "$(check_written "same instant $try")" -eq 1 ] || fail "same instant $try: not one recording written"
  [ "$(grep -cE "$refused" "$trace")" -eq 1 ] || fail "same instant $try: the other start is not told once"
  [ "$((ca + cb))" -eq 1 ] || fail "same instant $try: exit codes $ca $cb, not one 0 and one 1"
  ! grep -qE 'did not end cleanly|cut short' "$trace" || fail "same instant $try: a live run taken for a dead one"
done

# The same project through a link to its folder, while the first program records into it.
trace=$own
rm -f "$own" "$trace2"
ln -s "$demo" "$root/link"
"$stage/Bathovista" --offscreen --demo --start-simulator --record 3 --quit-after 4 >>"$root/out" 2>&1 & a=$!
pids=$a
for _ in $(seq 1 100); do
  grep -qF "Started logging raw data" "$own" 2>/dev/null && break
  sleep 0.1
done
BATHOVISTA_DATA=$root/data2 timeout 60 "$stage/Bathovista" --offscreen "$root/link/demo.bvp" --start-simulator \
  --record 0.3 --quit-after 1.4 >>"$root/out" 2>&1
cb=$?
wait "$a"; ca=$?
pids=
both_logs
[ "$ca" -eq 0 ] && [ "$cb" -eq 1 ] || fail "link: exit codes $ca (first) $cb (through the link)"
grep -qE "The project \[$root/link/demo.bvp\] $refused" "$trace" || fail "link: the start through the link is not told"
[ "$(check_written link)" -eq 1 ] || fail "link: not one recording written"

# Markers of programs that died recording: one on a host since renamed, one beside it naming a
# process that runs (not the program) with a start time that does not read as that process's.
trace=$own
rm -f "$trace"
first=$(ls "$demo/RawData" | sort | tail -n 2 | head -n 1)
second=$(ls "$demo/RawData" | sort | tail -n 1)
printf '%s\n%s\n4628\n%s\n1700000000000\n' "$demo/demo.bvp" "$demo/RawData/$first" "$(uname -n)-before" \
  >"$BATHOVISTA_DATA/Bathovista.running"
printf '%s\n%s\n%s\n%s\n1000\n' "$demo/demo.bvp" "$demo/RawData/$second" "$$" "$(uname -n)" \
  >"$BATHOVISTA_DATA/Bathovista.$$.running"
start || fail "dead markers: exit code $?"
for raw in "$first" "$second"; do
  grep -qF "[Survey] Recording $raw was cut short when the previous run ended: [$demo/RawData/$raw] holds" "$trace" \
    || fail "dead markers: the recording $raw cut short is not told"
done
! grep -qE "$refused" "$trace" || fail "dead markers: start refused"
[ "$(check_written "dead markers")" -eq 1 ] || fail "dead markers: not one recording written"
ls "$BATHOVISTA_DATA"/*.running >/dev/null 2>&1 && fail "run markers left after a clean end: $(ls "$BATHOVISTA_DATA"/*.running)"

# A lock file this user may only read (root's, mode 0444) in a folder the user may write: the lock
# holds all the same. Two programs of user nobody, the second started while the first records:
# the second is refused, and every fix the first wrote is on disk.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  trace=$own
  rm -f "$own" "$trace2"
  lock=$demo/.demo.bvp.lock
  rm -f "$lock"; : >"$lock"; chmod 0444 "$lock"
  mkdir -p "$root/data2"; chown -R 65534:65534 "$root/home" "$root/data" "$root/data2"
  chown 0:0 "$lock"; chmod 0755 "$root"
  nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  nobody "$stage/Bathovista" --offscreen --demo --start-simulator --record 3 --quit-after 4 >>"$root/out" 2>&1 & a=$!
  pids=$a
  for _ in $(seq 1 100); do
    grep -qF "Started logging raw data" "$own" 2>/dev/null && break
    sleep 0.1
  done
  BATHOVISTA_DATA=$root/data2 nobody timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator \
    --record 0.3 --quit-after 1.4 >>"$root/out" 2>&1
  cb=$?
  wait "$a"; ca=$?
  pids=
  both_logs
  ! grep -qF 'is not locked against a second program' "$trace" || fail "read-only lock file: not locked"
  [ "$ca" -eq 0 ] && [ "$cb" -eq 1 ] || fail "read-only lock file: exit codes $ca (first) $cb (second)"
  # The lock file's text could not be written: the holder is not named.
  [ "$(grep -cF "The project [$demo/demo.bvp] is open in another Bathovista program: it is not opened here" "$trace")" \
    -eq 1 ] || fail "read-only lock file: the second start is not told once"
  [ "$(check_written "read-only lock file")" -eq 1 ] || fail "read-only lock file: not one recording written"
  grep -qF "its lock file [$lock] cannot be rewritten (it can only be read here (Permission denied))" "$trace" \
    || fail "read-only lock file: the text left unwritten is not told"
fi
echo "project lock: $tries same-instant pairs, one recorder each; link refused; dead markers told, not refused; a read-only lock file locks"
