#!/usr/bin/env bash
# A bad command line without a display (no DISPLAY, no WAYLAND_DISPLAY, no platform named): the
# staged program names the option and the value it was given on standard error, with the usage
# after it, and ends with 2 before the window system starts; nothing is started, so the data
# folder is not made. The window system's own options are left to it and never taken for a
# project.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
failed=0
fail() { echo "FAIL: $*"; failed=1; ok=0; }

usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$stage/Bathovista" --help)
[ "${usage%%$'\n'*}" = "Usage: Bathovista [project.bvp] [--demo] [--start-simulator] [--record <seconds>] [--record-until <records>]" ] \
  || { echo "FAIL: --help does not print the usage: $usage"; exit 1; }

# arguments | the first line on standard error
while IFS='|' read -r args first; do
  ok=1
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$stage/Bathovista" $args >"$root/out" 2>"$root/err"
  code=$?
  [ "$code" -eq 2 ] || fail "$args: exit code $code, not 2; standard error: $(head -c 300 "$root/err")"
  [ "$(cat "$root/err")" = "Bathovista: $first
$usage" ] || fail "$args: standard error is: $(head -c 300 "$root/err")"
  [ ! -s "$root/out" ] || fail "$args: standard output: $(cat "$root/out")"
  [ ! -e "$BATHOVISTA_DATA" ] || fail "$args: the data folder was made: nothing should start"
  [ "$ok" -eq 0 ] || echo "$args: $first"
done <<'CASES'
--recrod 10|unknown option --recrod
--bogus|unknown option --bogus
--demo --record 10 --bogus|unknown option --bogus
--record abc|--record needs a number of seconds, not abc
--record --quit-after 1|--record needs a number of seconds, not --quit-after
--record|--record needs a number of seconds
--quit-after -5|--quit-after needs a number of seconds, not -5
--quit-after 1e10|--quit-after takes at most 2147483 seconds, not 1e10
--record-until many|--record-until needs a number of records, not many
--record-until 0|--record-until needs a number of records, not 0
One.bvp Two.bvp|more than one project named: Two.bvp
-platform offscreen --bogus|unknown option --bogus
--offscreen --record abc|--record needs a number of seconds, not abc
CASES
[ "$failed" -eq 0 ] || exit 1
echo "ok"
