#!/usr/bin/env bash
# Asked for its usage, the staged program prints it and ends with 0, also where there is no
# display at all (no DISPLAY, no platform named): nothing of it needs a window. A bad option
# still ends with 2 and the usage on standard error.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
fail() { echo "FAIL: $*"; exit 1; }

usage='Usage: Bathovista [project.bvp] [--demo] [--start-simulator] [--record <seconds>] [--record-until <records>]
                  [--quit-after <seconds>] [--offscreen] [--help]
  project.bvp            the project to open
  --demo                 the Simulator as device when none is configured; the demo project when no
                         project is named
  --start-simulator      presses Start in the Simulator'"'"'s window
  --record <seconds>     records once the program is up and stops after that many seconds
  --record-until <records>
                         records once the program is up until the file holds that many records of
                         every kind it holds, then ends the program
  --quit-after <seconds> ends the program after that many seconds (a recording is stopped first)
  --offscreen            runs without a display; nobody is asked anything
  -h, --help             prints this text and ends'

for args in "--help" "-h" "Harbour.bvp --demo --help"; do
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$stage/Bathovista" $args >"$root/out" 2>"$root/err"
  code=$?
  [ "$code" -eq 0 ] || fail "$args: exit code $code; stderr: $(cat "$root/err")"
  [ "$(cat "$root/out")" = "$usage" ] || fail "$args: the usage printed is: $(cat "$root/out")"
  [ ! -s "$root/err" ] || fail "$args: standard error: $(cat "$root/err")"
  [ ! -e "$BATHOVISTA_DATA" ] || fail "$args: the data folder was made: nothing should start"
done

mkdir -m 700 "$root/run"
XDG_RUNTIME_DIR=$root/run timeout 60 "$stage/Bathovista" --offscreen --no-such-option >"$root/out" 2>"$root/err"
code=$?
[ "$code" -eq 2 ] || fail "--no-such-option: exit code $code"
[ "$(cat "$root/err")" = "Bathovista: unknown option --no-such-option
$usage" ] || fail "--no-such-option: standard error: $(cat "$root/err")"
[ ! -s "$root/out" ] || fail "--no-such-option: standard output: $(cat "$root/out")"
echo "ok"
