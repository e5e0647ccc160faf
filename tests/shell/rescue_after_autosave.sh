#!/usr/bin/env bash
# The project's disk fills during a recording after an auto-save has written the recording's first
# part: SIGTERM ends the program, which writes the whole recording to the rescue folder in the data
# folder (another disk) and says so. Space is freed and the program started again: the rescued
# recording takes the place of its first part, so that RawData holds every fix of it once, under
# its own name, with its echo samples, and the rescue folder is emptied.
# The project's disk is a small file system of its own (tmpfs, in a mount namespace of this test;
# in a user namespace as well when the test does not run as root). Takes about three minutes: the
# auto-save comes two minutes after the start.
set -u
stage=$1
if [ -z "${BV_RESCUE_NAMESPACE:-}" ]; then
  space=(--mount)
  [ "$(id -u)" -eq 0 ] || space=(--user --map-root-user --mount)
  if ! unshare "${space[@]}" true 2>/dev/null; then
    echo "SKIP: no mount namespace for a small file system (unshare ${space[*]})"
    exit 77
  fi
  BV_RESCUE_NAMESPACE=1 exec unshare "${space[@]}" bash "$0" "$@"
fi

root=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || kill -9 "$pid" 2>/dev/null
  umount "$root/home/Documents" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME/Documents"
mount -t tmpfs -o size=64m tmpfs "$HOME/Documents" || { echo "FAIL: no tmpfs for the project"; exit 1; }
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo
raw=$demo/RawData/RAW00001
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }
pos() { grep '^POS ' "$1"; }

"$stage/Bathovista" --offscreen --demo --start-simulator --record 900 >"$root/out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null && break
  sleep 0.1
done
grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" || fail "recording did not start"
# The auto-save (every 120 s) writes the recording so far; the file takes its name whole.
for _ in $(seq 1 2000); do [ -s "$raw" ] && break; sleep 0.1; done
[ -s "$raw" ] || fail "no auto-save of the recording"
cp "$raw" "$root/part"
sleep 2
# The disk fills.
dd if=/dev/zero of="$HOME/Documents/filler" bs=1M 2>/dev/null
[ "$(df --output=avail -B1 "$HOME/Documents" | tail -1)" -lt 4096 ] || fail "the project's disk did not fill"
sleep 1
kill -TERM "$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end"
wait "$pid"
code=$?
pid=
[ "$code" -le 1 ] || fail "exit code $code: the program was ended by a signal"
cmp -s "$raw" "$root/part" || fail "the auto-saved part changed"

# The stop says where the whole recording is kept.
kept=$(sed -n "s/.*Raw data file \[${raw//\//\\/}\] could not be written; its [0-9]* records are kept in \[\([^]]*\)\]\..*/\1/p" "$trace" | tail -1)
[ -n "$kept" ] || fail "the rescue is not told"
[ "$kept" = "$BATHOVISTA_DATA/Rescued/demo/RAW00001" ] || fail "rescued to [$kept], not to the data folder"
cp "$kept" "$root/whole"
samples=
[ -e "${kept%/RAW00001}/BIN00001" ] && samples=$root/samples && cp "${kept%/RAW00001}/BIN00001" "$samples"
first=$(pos "$root/part" | wc -l)
all=$(pos "$root/whole" | wc -l)
[ "$first" -ge 1 ] && [ "$all" -gt "$first" ] || fail "the auto-save holds $first fixes, the rescue $all"
# The auto-saved part is the first part of the rescued recording.
[ "$(pos "$root/whole" | head -n "$first")" = "$(pos "$root/part")" ] || fail "the auto-saved fixes are not the rescue's first"

# Space is freed and the project opened again.
rm -f "$HOME/Documents/filler"
timeout 120 "$stage/Bathovista" --offscreen --quit-after 3 "$demo/demo.bvp" >"$root/out2" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "restart: exit code $code: $(cat "$root/out2")"

# RawData holds the recording once, under its own name: every fix of the rescue, each once.
names=$(cd "$demo/RawData" && ls -A | tr '\n' ' ')
[ "$names" = "${samples:+BIN00001 }RAW00001 " ] || fail "RawData holds [$names]"
[ "$(pos "$raw")" = "$(pos "$root/whole")" ] || fail "RawData/RAW00001 holds $(pos "$raw" | wc -l) fixes, the rescue $all"
[ -z "$(pos "$raw" | sort | uniq -d)" ] || fail "fixes held twice"
grep -v '^\(NAM\|CMT\|MOD\|VIS\|TZI\|HUN\|VUN\|PRJ\|DTM\|ELL\|PRM\|GEO\|ANT\|DFT\|VER\|BLD\|DEV\) ' "$raw" >"$root/records-now"
grep -v '^\(NAM\|CMT\|MOD\|VIS\|TZI\|HUN\|VUN\|PRJ\|DTM\|ELL\|PRM\|GEO\|ANT\|DFT\|VER\|BLD\|DEV\) ' "$root/whole" >"$root/records-rescued"
cmp -s "$root/records-now" "$root/records-rescued" || fail "the records in RawData are not the rescue's"
[ -z "$samples" ] || cmp -s "$demo/RawData/BIN00001" "$samples" || fail "the echo samples are not the rescue's"
grep -qF "[Survey] Rescued recording [$kept] brought into the project as [$raw], in place of the file there, whose" "$trace" \
  || fail "the bring-back is not told"
[ -z "$(ls -A "${kept%/RAW00001}" 2>/dev/null)" ] || fail "the rescue folder still holds $(ls -A "${kept%/RAW00001}")"
cmp -s "$demo/Backups/RAW00001" "$root/whole" || fail "no backup copy of the recording"
echo "rescue after auto-save: auto-save $first fixes, rescue $all, RawData $(pos "$raw" | wc -l), each once"
