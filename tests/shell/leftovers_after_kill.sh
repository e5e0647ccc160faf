#!/usr/bin/env bash
# The program is killed (SIGKILL, as by a crash or a power cut) between the write of the auto-save
# of a recording and its rename: the whole recording so far lies in RawData under the writer's
# temporary name only. Started again, the project holds every fix once, in the recording's own
# file, and the start counts the records on disk in that file. The kill comes from a preloaded shim
# (kill_at_rename) at the first rename of a recording save. Takes a little over two minutes: the
# auto-save comes two minutes after the start. (A leftover beside an earlier save of the file is
# settled by the start tests of the shell suite, through the same open.)
#
# Then a table of crashes inside the settling at a start: the state that kill left is copied back
# for each row (shaped by hand where a row needs a file beside the copy), a start is killed at a
# chosen step of the settling, and a start after it ends where a settling without a crash would
# have: every fix once, no temporary left, and the cut-short recording told.
set -u
stage=$1
shim=$2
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
[ -f "$shim" ] || { echo "FAIL: no shim [$shim]"; exit 1; }
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo
raw=$demo/RawData/RAW00001
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$trace" 2>/dev/null; exit 1; }
pos() { grep '^POS ' "$1"; }
header='^\(NAM\|CMT\|MOD\|VIS\|TZI\|HUN\|VUN\|PRJ\|DTM\|ELL\|PRM\|GEO\|ANT\|DFT\|VER\|BLD\|DEV\) '
records() { grep -v "$header" "$1" | grep -c .; }

# Recording for 170 s: the auto-save (every 120 s; later on a loaded machine) is the first save.
BV_TEST_KILL_AT_RENAME=1 LD_PRELOAD=$shim "$stage/Bathovista" --offscreen --demo --start-simulator --record 170 \
  >"$root/out" 2>&1 &
pid=$!
for _ in $(seq 1 600); do
  grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" 2>/dev/null && break
  sleep 0.1
done
grep -qF "[Survey] Started logging raw data to file: [$raw]." "$trace" || fail "recording did not start"
for _ in $(seq 1 2400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program was not killed at the auto-save"
wait "$pid"
code=$?
pid=
[ "$code" -eq 137 ] || fail "exit code $code, not SIGKILL: $(cat "$root/out")"
grep -q "kill_at_rename: killed before" "$root/out" || fail "not killed by the shim: $(cat "$root/out")"

# What the kill left: the recording so far under the temporary name only.
leftovers=$(cd "$demo/RawData" && ls -A | grep '^RAW00001\.new-')
[ "$(echo "$leftovers" | grep -c .)" -eq 1 ] || fail "RawData holds [$(ls -A "$demo/RawData" | tr '\n' ' ')]"
[ -e "$raw" ] && fail "RAW00001 was written before the kill"
cp "$demo/RawData/$leftovers" "$root/whole"
# The crash state, copied back for each row of the table below.
cp -a "$HOME" "$root/state-home" && cp -a "$BATHOVISTA_DATA" "$root/state-data" || fail "the crash state cannot be kept"
all=$(pos "$root/whole" | wc -l)
[ "$all" -ge 1 ] || fail "the auto-save holds no fix"

# Started again: the project is reopened (its run was cut short).
timeout 120 "$stage/Bathovista" --offscreen --quit-after 3 >"$root/out2" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "restart: exit code $code: $(cat "$root/out2")"
grep -qF "[Survey] The previous run did not end cleanly; reopening project: [$demo/demo.bvp]." "$trace" || fail "not reopened"

# RawData holds the recording once, under its own name: every fix of the save at the stop, each once.
names=$(cd "$demo/RawData" && ls -A | tr '\n' ' ')
[ "$names" = "BIN00001 RAW00001 " ] || [ "$names" = "RAW00001 " ] || fail "RawData holds [$names]"
cmp -s "$raw" "$root/whole" || fail "RawData/RAW00001 holds $(pos "$raw" | wc -l) fixes, the auto-save $all"
[ -z "$(pos "$raw" | sort | uniq -d)" ] || fail "fixes held twice"
grep -qF "[Survey] [$demo/RawData/$leftovers] was left by a save of [$raw] that did not end: [$raw] is missing; it takes its place ($(records "$root/whole") records)." "$trace" \
  || fail "the settling is not told"
grep -qF "names itself" "$trace" && fail "a temporary file was read as a recording"
grep -qF "[Survey] Recording RAW00001 was cut short when the previous run ended: [$raw] holds $(records "$root/whole") records on disk" "$trace" \
  || fail "the records on disk are not counted in the recording's file"
echo "killed at the auto-save's rename: auto-save $all fixes, RawData $(pos "$raw" | wc -l), each once"

# ---- Crashes inside the settling at a start.
# The whole lines of a file (a last line without its line end is cut, and read as no record).
whole_lines() { if [ -n "$(tail -c 1 "$1")" ]; then sed '$d' "$1"; else cat "$1"; fi; }
# The fixes of the recordings in RawData, one line each, sorted (temporaries left out).
fixes_in_rawdata() {
  local f
  for f in "$demo"/RawData/RAW*; do
    case "$f" in *.new-*|*.old-*) continue ;; esac
    [ -f "$f" ] && whole_lines "$f" | grep '^POS '
  done | sort
}
per_file() {
  local f
  for f in "$demo"/RawData/*; do [ -f "$f" ] && echo "$(basename "$f"): $(grep -c '^POS ' "$f") fixes"; done | tr '\n' ' '
}
# The crash state shaped for a row, in RawData: the copy the kill left is $copy.
half=$(( $(records "$root/whole") / 2 ))
first_half() { grep "$header" "$root/whole"; grep -v "$header" "$root/whole" | head -n "$half"; }
second_half() { grep "$header" "$root/whole"; grep -v "$header" "$root/whole" | tail -n +"$((half + 1))"; }
cut() { truncate -s -5 "$1"; }   # the last line loses its end
shape() {
  local rd=$demo/RawData
  case $1 in
    copy) ;;   # the whole recording so far in the copy, no file
    cut_copy) cut "$rd/$copy" ;;
    file_and_newer_copy) first_half >"$rd/RAW00001" ;;
    # Records only the copy holds: the file holds the first half of the fixes, the copy the rest.
    file_and_other_copy) first_half >"$rd/RAW00001"; second_half >"$rd/$copy" ;;
    file_and_other_cut_copy) first_half >"$rd/RAW00001"; second_half >"$rd/$copy"; cut "$rd/$copy" ;;
    # The first save cut inside its header (its first line whole, its second cut): no record.
    header_cut) { head -n 1 "$root/whole"; sed -n 2p "$root/whole" | head -c 3; } >"$rd/$copy" ;;
  esac
}

# shape | the step the start is killed before ("OP N PART": the Nth OP on a file of RawData whose
# name holds PART)
rows='copy|rename 1 RAW00001
cut_copy|create 1 RAW00001
cut_copy|rename 1 RAW00001
cut_copy|unlink 1 RAW00001
file_and_newer_copy|rename 1 RAW00001
file_and_other_copy|rename 1 RAW0000
file_and_other_copy|create 1 RAW00002
file_and_other_copy|unlink 1 RAW00001
file_and_other_cut_copy|create 1 RAW00002
file_and_other_cut_copy|rename 1 RAW00002
file_and_other_cut_copy|unlink 1 RAW00001
header_cut|rename 1 RAW00001
header_cut|unlink 1 RAW00001'
copy=$leftovers
failed=0
while IFS='|' read -r name at; do
  row="[$name, killed before $at]"
  rm -rf "$HOME" "$BATHOVISTA_DATA"
  cp -a "$root/state-home" "$HOME" && cp -a "$root/state-data" "$BATHOVISTA_DATA" || fail "$row: the crash state cannot be copied back"
  shape "$name"
  expected=$(for f in "$demo"/RawData/RAW*; do whole_lines "$f" | grep '^POS '; done | sort -u)

  # Through a shell of its own, whose report of the kill goes with the program's output.
  BV_TEST_KILL_AT="$at" LD_PRELOAD=$shim bash -c '"$@"; exit $?' start timeout 120 "$stage/Bathovista" --offscreen \
    --quit-after 3 >"$root/out-kill" 2>&1
  code=$?
  if [ "$code" -ne 137 ] || ! grep -q "kill_at: killed before" "$root/out-kill"; then
    echo "FAIL $row: the start was not killed there (exit code $code): $(tail -n 5 "$root/out-kill")"
    failed=1
    continue
  fi
  mark=$(stat -c %s "$trace" 2>/dev/null || echo 0)
  timeout 120 "$stage/Bathovista" --offscreen --quit-after 3 >"$root/out-last" 2>&1
  code=$?
  told=$(tail -c +"$((mark + 1))" "$trace")
  problems=()
  [ "$code" -eq 0 ] || problems+=("the start after it ended with exit code $code")
  echo "$told" | grep -qF "[Survey] The previous run did not end cleanly; reopening project: [$demo/demo.bvp]." \
    || problems+=("the project was not reopened")
  left=$(cd "$demo/RawData" && ls -A | grep -e '\.new-' -e '\.old-' | tr '\n' ' ')
  [ -z "$left" ] || problems+=("temporaries left: $left")
  actual=$(fixes_in_rawdata)
  [ "$actual" = "$expected" ] || problems+=("fixes: $(echo "$actual" | grep -c .) in RawData, $(echo "$actual" | sort -u | grep -c .) of them distinct, $(echo "$expected" | grep -c .) in the crash state ($(per_file))")
  if [ "$name" = header_cut ]; then
    [ ! -e "$raw" ] || problems+=("a recording of no record is kept: $(per_file)")
    notice="[Survey] Recording RAW00001 was cut short when the previous run ended: none of its records are on disk ([$raw] was cut before its first record); it is removed from the project."
  else
    notice="[Survey] Recording RAW00001 was cut short when the previous run ended: [$raw] holds $(records "$raw" 2>/dev/null) records on disk"
  fi
  echo "$told" | grep -qF "$notice" || problems+=("not told: $notice")
  if [ "${#problems[@]}" -gt 0 ]; then
    failed=1
    echo "FAIL $row:"
    printf '  %s\n' "${problems[@]}"
    echo "$told" | grep -F -e 'did not end' -e 'cut short' -e 'names itself' | sed 's/^/  | /'
  else
    echo "ok $row: $(per_file)"
  fi
done <<<"$rows"
[ "$failed" -eq 0 ] || { echo "FAIL: a crash inside the settling did not end where the settling would have"; exit 1; }
