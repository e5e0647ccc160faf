#!/usr/bin/env bash
# Faults that must not hold up an unattended start: every run ends by itself (timeout gives 124).
#  - a damaged project file without a complete backup (cut short, empty, garbled): the start goes
#    on without the project, the log names the file and says that no backup stands in, and
#    --quit-after ends it;
#  - a project file that cannot be read (garbled in the middle with its end tag kept, an entity
#    expansion the reader refuses) with an intact backup: the backup takes its place, the damaged
#    file is kept beside it (beside an earlier copy, never over it), and the log names the file
#    and where the reader met the damage;
#  - RawData is a file, so the recording cannot be written when recording stops nor at the quit:
#    the quit ends the program with exit code 1 and the recording is kept in the project's
#    Backups folder, which the log names;
#  - nothing rescued is overwritten: a second failed save goes to a new name, so does a rescue
#    into the data folder's Rescued folder when Backups cannot be written either, and once RawData
#    is a folder again the project takes every rescued recording back when it opens, the new
#    recording numbered past them;
#  - a recording that gets no record is not saved, and the run says so on standard error and
#    ends with exit code 1; so does a run asked to record where no project could be opened.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; echo "--- trace"; cat "$BATHOVISTA_DATA/Tracing/Trace_General.txt" 2>/dev/null; exit 1; }

# A fresh HOME and data folder with the demo project installed as a first start installs it.
fresh() {
  rm -rf "$root/home" "$root/data"
  export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
  unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
  demo=$HOME/Documents/Bathovista/Demo
  mkdir -p "$demo"
  cp -r "$stage/data/Demo/." "$demo/"
  rm -f "$demo/Backups/demo.bvp"
  trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
}

# Bytes 500 to 699 become 0xFF, which is no UTF-8: the fault is at byte 500, the end tag stays.
garble() {
  head -c 200 /dev/zero | tr '\0' '\377' | dd of="$1" bs=1 seek=500 conv=notrunc 2>/dev/null
}

for damage in "truncate -s 800" "truncate -s 0" garble; do
  fresh
  $damage "$demo/demo.bvp"
  timeout 60 "$stage/Bathovista" --offscreen --quit-after 1 "$demo/demo.bvp" >"$root/out" 2>&1
  code=$?
  [ "$code" -ne 124 ] || fail "$damage: the start waited for an answer nobody gives"
  grep -q "|9|\[Project\] The project file \[$demo/demo.bvp\] cannot be read (" "$trace" \
    || fail "$damage: the damage is not reported with the file"
  grep -qF "), and its backup [$demo/Backups/demo.bvp] cannot take its place (it does not exist); nothing was loaded." "$trace" \
    || fail "$damage: the log does not say that no backup stands in"
  grep -qF "[Survey] Unattended start: no project could be opened; an untitled project is used." "$trace" \
    || fail "$damage: the start did not go on without the project"
done

# Asked to record where no project could be opened: nothing is recorded, and standard error says
# so after what kept the project from opening; exit code 1.
for asked in "--record 1" "--record-until 5"; do
  fresh
  truncate -s 0 "$demo/demo.bvp"
  # shellcheck disable=SC2086
  timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator $asked --quit-after 3 "$demo/demo.bvp" \
    </dev/null >"$root/out" 2>"$root/err"
  code=$?
  [ "$code" -eq 1 ] || { cat "$root/err"; fail "$asked without a project: exit code $code, not 1"; }
  told="Bathovista: The project file [$demo/demo.bvp] cannot be read (it is empty), and its backup [$demo/Backups/demo.bvp] cannot take its place (it does not exist); nothing was loaded.
Bathovista: Unattended start: no project could be opened; an untitled project is used.
Bathovista: ${asked% *}: recording could not be started."
  [ "$(grep -F "Bathovista: " "$root/err")" = "$told" ] \
    || { cat "$root/err"; fail "$asked without a project: standard error does not say (only) [$told]"; }
  [ -z "$(ls "$demo/RawData" 2>/dev/null | grep '^RAW')" ] || fail "$asked without a project: a recording in [$demo/RawData]"
done

for damage in garbled bomb; do
  fresh
  project=$demo/demo.bvp
  mkdir -p "$demo/Backups"
  cp "$project" "$demo/Backups/demo.bvp"
  kept=$project.damaged
  case $damage in
    garbled)
      garble "$project"
      line=$(( $(head -c 500 "$project" | tr -cd '\n' | wc -c) + 1 ))
      column=$(( $(head -c 500 "$project" | tail -n 1 | wc -c) + 1 ))
      where="ErrorCode = 0x00000003, Line = $line, Column = $column [" ;;
    bomb)
      # Nine levels of ten references each, one reference in the project's name.
      {
        sed -n 1p "$demo/Backups/demo.bvp"
        printf '<!DOCTYPE project [\n <!ENTITY e0 "laugh">\n'
        for i in 1 2 3 4 5 6 7 8 9; do
          printf ' <!ENTITY e%d "%s">\n' "$i" "$(printf "&e$((i - 1));%.0s" 1 2 3 4 5 6 7 8 9 10)"
        done
        printf ']>\n'
        sed '1d; s/<name>/<name>\&e9;/' "$demo/Backups/demo.bvp"
      } >"$project"
      line=$(grep -n '&e9;' "$project" | cut -d: -f1)
      where="ErrorCode = 0x00000003, Line = $line, Column = "
      # A copy kept by an earlier restore stays as it is; this one is kept beside it.
      echo "an earlier damaged copy" >"$project.damaged"
      kept=$project.damaged.2 ;;
  esac
  cp "$project" "$root/damaged"
  timeout 60 "$stage/Bathovista" --offscreen --quit-after 1 "$project" >"$root/out" 2>&1
  code=$?
  [ "$code" -eq 0 ] || fail "$damage: exit code $code"
  grep -qF "[Project] The project file [$project] could not be read ($where" "$trace" \
    || fail "$damage: the log does not name the file and the place of the damage ($where)"
  grep -qF "it was restored from its backup [$demo/Backups/demo.bvp] and the damaged file is kept as [$kept]." "$trace" \
    || fail "$damage: the restore is not told"
  cmp -s "$project" "$demo/Backups/demo.bvp" || fail "$damage: the project file is not the backup"
  cmp -s "$kept" "$root/damaged" || fail "$damage: the damaged file is not kept"
  if [ "$kept" != "$project.damaged" ]; then
    [ "$(cat "$project.damaged")" = "an earlier damaged copy" ] || fail "$damage: the earlier copy was overwritten"
  fi
  grep -qF "Unattended start: no project could be opened" "$trace" && fail "$damage: the project was not opened"
done

fresh
rm -rf "$demo/RawData"
echo "not a folder" >"$demo/RawData"
timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator --record 2 --quit-after 4 >"$root/out" 2>&1
code=$?
[ "$code" -ne 124 ] || fail "failed save: the quit waited for an answer nobody gives"
[ "$code" -eq 1 ] || fail "failed save: exit code $code, not 1"
rescued=$demo/Backups/RAW00001
grep -qF "[Survey] Raw data file [$demo/RawData/RAW00001] could not be written; its " "$trace" \
  || fail "failed save: the log does not say what became of the recording"
grep -qF "records are kept in [$rescued]." "$trace" || fail "failed save: the log does not name [$rescued]"
[ "$(grep -c '^POS ' "$rescued")" -ge 1 ] || fail "failed save: no fix in [$rescued]"
[ "$(cat "$demo/RawData")" = "not a folder" ] || fail "failed save: the file in the way was changed"
fixes() { if [ -f "$1" ]; then awk '/^POS /{n++} END{print n+0}' "$1"; else echo 0; fi; }
record_quit() {
  timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator --record 2 --quit-after 4 >"$root/out" 2>&1
}
first=$(fixes "$rescued")

# The save fails again: the second recording is rescued beside the first, not over it.
record_quit
code=$?
[ "$code" -eq 1 ] || fail "second failed save: exit code $code, not 1"
second=$demo/Backups/RAW00002
grep -qF "records are kept in [$second]." "$trace" || fail "second failed save: the log does not name [$second]"
echo "second failed save: [$rescued] $first fixes before, $(fixes "$rescued") after; [$second] $(fixes "$second")"
[ "$(fixes "$rescued")" -eq "$first" ] || fail "second failed save: [$rescued] was overwritten"
[ -f "$rescued.rescued" ] && [ -f "$second.rescued" ] || fail "second failed save: a rescue is not marked"

# Backups cannot be written either: the rescue goes to the data folder.
mv "$demo/Backups" "$root/Backups.kept"
echo "not a folder" >"$demo/Backups"
record_quit
code=$?
[ "$code" -eq 1 ] || fail "rescue into the data folder: exit code $code, not 1"
third=$BATHOVISTA_DATA/Rescued/demo/RAW00001
grep -qF "records are kept in [$third]." "$trace" || fail "rescue into the data folder: the log does not name [$third]"
thirdFixes=$(fixes "$third")

# Both folders are usable again: the open takes the three rescued recordings back into RawData,
# the new recording is the fourth, stopped normally, and no rescued file was changed.
rm -f "$demo/Backups" "$demo/RawData"
mv "$root/Backups.kept" "$demo/Backups"
mkdir "$demo/RawData"
secondFixes=$(fixes "$second")
record_quit
code=$?
[ "$code" -eq 0 ] || fail "taken back: exit code $code"
for n in 1 2 3; do
  [ -f "$demo/RawData/RAW0000$n" ] || fail "taken back: no [$demo/RawData/RAW0000$n]"
done
echo "taken back: RawData/RAW00001 $(fixes "$demo/RawData/RAW00001") of $first, RAW00002 $(fixes "$demo/RawData/RAW00002") of $secondFixes, RAW00003 $(fixes "$demo/RawData/RAW00003") of $thirdFixes; new RAW00004 $(fixes "$demo/RawData/RAW00004")"
[ "$(fixes "$demo/RawData/RAW00001")" -eq "$first" ] || fail "taken back: RAW00001 is not the first rescue"
[ "$(fixes "$demo/RawData/RAW00002")" -eq "$secondFixes" ] || fail "taken back: RAW00002 is not the second rescue"
[ "$(fixes "$demo/RawData/RAW00003")" -eq "$thirdFixes" ] || fail "taken back: RAW00003 is not the third rescue"
[ "$(fixes "$demo/RawData/RAW00004")" -ge 1 ] || fail "taken back: the new recording is not RAW00004"
[ "$(fixes "$rescued")" -eq "$first" ] || fail "taken back: [$rescued] was overwritten"
# Each file names itself as it is named: RAW00003 was rescued as RAW00001.
for n in 1 2 3 4; do
  inside=$(sed -n 's/^NAM \(.*\)\r$/\1/p' "$demo/RawData/RAW0000$n")
  [ "$inside" = "RAW0000$n" ] || fail "taken back: RAW0000$n names itself [$inside] inside"
done
grep -qF "[Survey] Rescued recording [$third] brought into the project as [$demo/RawData/RAW00003]." "$trace" \
  || fail "taken back: not logged"

# Neither the project nor the data folder can be written: the recording goes to the temporary
# folder, and standard error says where it is, why, and that a restart may clear it; the data
# folder's trace cannot hold it.
fresh
rm -rf "$demo/RawData" "$demo/Backups"
echo "not a folder" >"$demo/RawData"
echo "not a folder" >"$demo/Backups"
echo "not a folder" >"$root/plain"
mkdir -p "$root/tmp"
BATHOVISTA_DATA=$root/plain/data TMPDIR=$root/tmp timeout 60 "$stage/Bathovista" --offscreen --demo --start-simulator \
  --record 2 --quit-after 4 >"$root/out" 2>"$root/err"
code=$?
[ "$code" -eq 1 ] || fail "nowhere to write: exit code $code, not 1"
kept=$root/tmp/Bathovista/Rescued/demo/RAW00001
[ "$(fixes "$kept")" -ge 1 ] || fail "nowhere to write: no fix in [$kept]"
said=$(grep -F "Bathovista: Raw data file [$demo/RawData/RAW00001] could not be written; its " "$root/err")
for part in "records are kept in [$kept]." \
            "It could not be written there: Not a directory. Refused as well: [$demo/Backups/RAW00001]: Not a directory; [$root/plain/data/Rescued/demo/RAW00001]: Not a directory." \
            "That is the system's temporary folder, which a restart of the computer may clear: move the file into the project's RawData folder before then."; do
  case $said in *"$part"*) ;; *) cat "$root/err"; fail "nowhere to write: standard error does not say: $part" ;; esac
done
grep -qF "Bathovista: The settings could not be saved to [$root/plain/data/Config/config.xml]: Not a directory. The file keeps the settings it had." "$root/err" \
  || { cat "$root/err"; fail "nowhere to write: the settings not saved are not told on standard error"; }
# A recording that gets no record (the Simulator is not started, so no device sends anything):
# nothing is saved, standard error says so, and the run ends with exit code 1, whether the
# recording is stopped by --record's time or by the quit. With the Simulator started the same
# run records and ends with 0.
while IFS='|' read -r label simulator args expected; do
  fresh
  # shellcheck disable=SC2086
  timeout 60 "$stage/Bathovista" --offscreen --demo $simulator $args </dev/null >"$root/out" 2>"$root/err"
  code=$?
  [ "$code" -eq "$expected" ] || { cat "$root/err"; fail "$label: exit code $code, not $expected"; }
  said=$(grep -F "Bathovista: " "$root/err")
  raws=$(ls "$demo/RawData" 2>/dev/null | grep '^RAW')
  if [ "$expected" -eq 1 ]; then
    told="Bathovista: Raw data file [$demo/RawData/RAW00001] has no records: not saved, removed from the project. Nothing was recorded: no record arrived while it recorded (no device sent anything, or recording was paused throughout)."
    [ "$said" = "$told" ] || { cat "$root/err"; fail "$label: standard error does not say (only) [$told]"; }
    [ -z "$raws" ] || fail "$label: recordings left in RawData: $raws"
    [ "$(grep -cF "|9|[Survey] Raw data file [$demo/RawData/RAW00001] has no records: not saved, removed from the project." "$trace")" -eq 1 ] \
      || fail "$label: the log does not tell the empty recording once as an error"
    grep -qF 'Stopped logging raw data' "$trace" && fail "$label: a recording is said to be written"
  else
    [ -z "$said" ] || { cat "$root/err"; fail "$label: standard error says [$said]"; }
    [ "$raws" = RAW00001 ] || fail "$label: RawData holds [$raws], not RAW00001"
    [ "$(fixes "$demo/RawData/RAW00001")" -ge 1 ] || fail "$label: no fix in RAW00001"
    grep -qF "has no records" "$trace" && fail "$label: the recording is said to be empty"
  fi
  echo "$label: exit code $code"
done <<'CASES'
stopped by --record, nothing sent||--record 3 --quit-after 6|1
stopped by the quit, nothing sent||--record 10 --quit-after 3|1
--record-until stopped by the quit, nothing sent||--record-until 5 --quit-after 3|1
stopped by --record, the Simulator sending|--start-simulator|--record 3 --quit-after 6|0
CASES
echo "unattended faults: ok"
