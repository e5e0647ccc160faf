#!/usr/bin/env bash
# Who records into a project is decided by the lock the running program holds on the project's
# folder, not by what a marker or a file name says. Two programs started in the same instant on
# one project, both alive until both have decided: exactly one records, the other is told and
# ends with a failure, and every fix the recorder says it wrote is on disk. One folder under many names - a copy of the project file
# beside it, a hard link to it, a link to its folder, a link to the file from another folder,
# another user while the first one's umask is 077 - is one project: one program records into it,
# the others are told and stay out, and a project opened through a link to its file records into
# the folder of the file it reaches. A link put where the holder's note or a run marker goes is
# replaced or passed by, never written through. A run marker left by a program that died (on a
# host since renamed, or with a start time that no longer reads as it did) is a run that did not
# end: its recording is told, nothing is refused.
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
# A program run as another user must reach the program: the staged program may lie in a
# checkout inside a folder that user cannot enter (a private temporary folder). Its files are
# linked (or, on another file system, copied) into this test's folder, which every user may
# enter, and removed with it. False, and said, when the user cannot run it from there either.
others_stage=
stage_for_others() {
  others_stage=$root/stage
  chmod 0755 "$root"
  mkdir -p "$others_stage"
  if ! cp -al "$stage/." "$others_stage/" 2>/dev/null; then
    rm -rf "$others_stage"; mkdir -p "$others_stage"
    cp -a "$stage/." "$others_stage/" 2>/dev/null || {
      echo "note: the staged program cannot be copied where another user can reach it: the case of another user is not run"
      return 1
    }
  fi
  setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$others_stage/Bathovista" || {
    echo "note: user nobody cannot run [$others_stage/Bathovista]: the case of another user is not run"
    return 1
  }
}

logs=$root/logs.txt
both_logs() { cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" "$trace2" >"$logs" 2>/dev/null; trace=$logs; }

# The demo project, installed by one run that records.
start || fail "install: exit code $?"
[ "$(check_written install)" -eq 1 ] || fail "install: not one recording"

# Two starts in the same instant, each with its data folder ($1), its exit code written to $2
# once it ends. Both live until both have decided: the one refused ends by itself, the one that
# records ends only when told (SIGTERM, a stop in order) once the other has decided too. However
# slowly a loaded machine starts either, neither can end before the other met the lock, so two
# recordings always mean two recorders at once.
pair_member() {
  BATHOVISTA_DATA=$1 "$stage/Bathovista" --offscreen --demo --start-simulator --record 0.3 --quit-after 120 \
    >>"$root/out" 2>&1 &
  echo $! >"$2.pid"
  wait $!
  echo $? >"$2"
}
# Decided: ended, or its recording written.
decided() { [ -s "$1" ] || grep -qF 'Stopped logging raw data' "$2" 2>/dev/null; }
own=$trace
for try in $(seq 1 "$tries"); do
  rm -f "$own" "$trace2" "$root"/code.[ab] "$root"/code.[ab].pid
  pair_member "$BATHOVISTA_DATA" "$root/code.a" & a=$!
  pair_member "$root/data2" "$root/code.b" & b=$!
  for _ in $(seq 1 1200); do
    decided "$root/code.a" "$own" && decided "$root/code.b" "$trace2" && break
    sleep 0.1
  done
  for member in a b; do
    while [ ! -s "$root/code.$member.pid" ]; do sleep 0.05; done
    pids="$pids $(cat "$root/code.$member.pid")"
    [ -s "$root/code.$member" ] || kill -TERM "$(cat "$root/code.$member.pid")" 2>/dev/null
  done
  wait "$a" "$b"
  pids=
  ca=$(cat "$root/code.a") cb=$(cat "$root/code.b")
  both_logs
  [ "$(grep -c 'Started logging raw data' "$trace")" -eq 1 ] \
    || fail "same instant $try: $(grep -c 'Started logging raw data' "$trace") recordings started (exit codes $ca $cb)"
  [ "$(check_written "same instant $try")" -eq 1 ] || fail "same instant $try: not one recording written"
  [ "$(grep -cE "$refused" "$trace")" -eq 1 ] || fail "same instant $try: the other start is not told once"
  [ "$((ca + cb))" -eq 1 ] || fail "same instant $try: exit codes $ca $cb, not one 0 and one 1"
  ! grep -qE 'did not end cleanly|cut short' "$trace" || fail "same instant $try: a live run taken for a dead one"
done

# One folder under many names, while the first program records into it (opened through a link
# to its file from another folder, under umask 077, with links put at the names of its holder's
# note and of its run marker): a copy of the project file beside it, a hard link to it and a link
# to its folder are each refused; so is another user with a home of its own, where it can run the
# program. A program on a project of its own in the link's folder records there.
rm -f "$own" "$trace2"
lfolder=$root/L
mkdir -p "$lfolder" "$root/outside"
cp "$demo/demo.bvp" "$demo/copy.bvp"
ln "$demo/demo.bvp" "$demo/hard.bvp"
ln -s "$demo/demo.bvp" "$lfolder/link.bvp"
cp "$demo/demo.bvp" "$lfolder/other.bvp"
ln -s "$demo" "$root/link"
# A project of its own whose RawData is a link to the folder the first program records into.
shared=$root/S
mkdir -p "$shared"
cp "$demo/demo.bvp" "$shared/demo.bvp"
ln -s "$demo/RawData" "$shared/RawData"
# What an older version left: a lock file beside a project file, made under umask 077; none
# beside the project file itself yet.
(umask 077; printf '4628\nsomewhere\n1700000000000\n' >"$demo/.copy.bvp.lock")
rm -f "$demo/.demo.bvp.lock"
printf 'precious\n' >"$root/outside/precious"
ln -s "$root/outside/precious" "$demo/.bathovista-holder"
ln -s "$root/outside/marker" "$BATHOVISTA_DATA/Bathovista.running"
precious=$(sha256sum <"$root/outside/precious")
raw_before=$(ls "$demo/RawData" | grep -c '^RAW')
# Another user reaches the project (a folder shared by the survey team) and the program.
other_user=
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  if stage_for_others; then
    other_user=1
    chmod 0755 "$root" "$root/home" "$root/home/Documents" "$root/home/Documents/Bathovista"
    chmod -R a+rwX "$demo"
    mkdir -p "$root/home7" "$root/data7"
    chown -R 65534:65534 "$root/home7" "$root/data7"
  fi
else
  echo "note: not run as root (or no setpriv): the case of another user is not run"
fi
# The first program lives until every other one has ended: it is stopped in order (SIGTERM) then,
# so that each other one meets it however slowly it starts.
(umask 077; exec "$stage/Bathovista" --offscreen "$lfolder/link.bvp" --demo --start-simulator --record 4 --quit-after 120 \
  >>"$root/out" 2>&1) & a=$!
pids=$a
for _ in $(seq 1 150); do
  grep -qF "Started logging raw data" "$own" 2>/dev/null && break
  sleep 0.1
done
names=5
n=2
others=
for named in "$demo/copy.bvp" "$demo/hard.bvp" "$root/link/demo.bvp" "$lfolder/other.bvp" "$shared/demo.bvp"; do
  BATHOVISTA_DATA=$root/data$n timeout 60 "$stage/Bathovista" --offscreen "$named" --demo --start-simulator \
    --record 0.3 --quit-after 1.4 >>"$root/out" 2>&1 & others="$others $!"
  n=$((n + 1))
done
if [ -n "$other_user" ]; then
  names=6
  HOME=$root/home7 XDG_CONFIG_HOME=$root/home7/.config BATHOVISTA_DATA=$root/data7 \
    setpriv --reuid=65534 --regid=65534 --clear-groups timeout 60 "$others_stage/Bathovista" --offscreen \
    "$demo/demo.bvp" --demo --start-simulator --record 0.3 --quit-after 1.4 >>"$root/out" 2>&1 & others="$others $!"
fi
pids="$a $others"
codes=
for p in $others; do wait "$p"; codes="$codes $?"; done
kill -TERM "$a" 2>/dev/null
wait "$a"; ca=$?
pids=
cat "$own" "$root"/data[2-9]/Tracing/Trace_General.txt >"$logs" 2>/dev/null
trace=$logs
expected_codes=" 1 1 1 0 1"
[ -n "$other_user" ] && expected_codes="$expected_codes 1"
[ "$ca" -eq 0 ] && [ "$codes" = "$expected_codes" ] \
  || fail "one folder: exit codes $ca (first)$codes (copy, hard link, folder link, other project, linked RawData, other user), not 0$expected_codes"
for named in "$demo/copy.bvp" "$demo/hard.bvp" "$root/link/demo.bvp" ${other_user:+"$demo/demo.bvp"}; do
  [ "$(grep -cE "The project \[$named\] $refused" "$trace")" -eq 1 ] || fail "one folder: [$named] is not refused once"
done
grep -qF "The project [$shared/demo.bvp] is open in another Bathovista program, which holds its folder [$shared/RawData] (the folder [$demo/RawData]): it is not opened here" "$trace" \
  || fail "one folder: the project whose RawData links to the recording folder is not refused"
# Two recordings: the first program's in the folder of the file its link reaches, the other
# project's in its own folder.
[ "$(grep -c 'Started logging raw data' "$trace")" -eq 2 ] \
  || fail "one folder: $(grep -c 'Started logging raw data' "$trace") recordings started, not 2"
grep -qE "Started logging raw data to file: \[$demo/RawData/RAW[0-9]+\]" "$own" \
  || fail "one folder: the project opened through a link does not record into the folder of its file"
grep -qE "Started logging raw data to file: \[$lfolder/RawData/RAW00001\]" "$trace" \
  || fail "one folder: the project beside the link does not record into its own folder"
[ "$(check_written "one folder")" -eq 2 ] || fail "one folder: not two recordings written"
[ "$(ls "$demo/RawData" | grep -c '^RAW')" -eq $((raw_before + 1)) ] || fail "one folder: not one new recording in [$demo/RawData]"
# The links at the note's and the marker's names: nothing written through them.
[ "$(sha256sum <"$root/outside/precious")" = "$precious" ] || fail "one folder: the file behind the note's link was written"
[ ! -e "$root/outside/marker" ] || fail "one folder: the marker's link made [$root/outside/marker]"
[ "$(ls -A "$root/outside")" = "precious" ] || fail "one folder: files made outside: $(ls -A "$root/outside")"
[ ! -e "$demo/.bathovista-holder" ] || fail "one folder: the holder's note is left after the end"
[ -L "$BATHOVISTA_DATA/Bathovista.running" ] || fail "one folder: the marker's link was replaced"
grep -qF "The run marker [$BATHOVISTA_DATA/Bathovista.running] cannot be used: it is a symbolic link, which is not followed." "$own" \
  || fail "one folder: the marker's link is not told"
rm -f "$BATHOVISTA_DATA/Bathovista.running"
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

echo "project lock: $tries same-instant pairs, one recorder each; one folder under $names names, one recorder; links at the note and the marker not followed; dead markers told, not refused"
