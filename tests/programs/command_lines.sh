#!/usr/bin/env bash
# A bad command line of a companion program without a display (no DISPLAY, no WAYLAND_DISPLAY, no
# platform named): the staged program names the option and the value it was given on standard
# error, with its usage line after it, and ends with 2 before the window system starts.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
failed=0
fail() { echo "FAIL: $*"; failed=1; ok=0; }

declare -A usage=(
  [HullShaper]="Usage: HullShaper [--offscreen] [--quit-after <seconds>] [<vessel file>]"
  [PositionDesk]="Usage: PositionDesk [--offscreen] [--quit-after <seconds>]"
  [TerrainScope]="Usage: TerrainScope [--quit-after <seconds>] [file.mtx]"
)
# program | arguments | the first line on standard error
while IFS='|' read -r program args first; do
  ok=1
  # shellcheck disable=SC2086
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$stage/Program/$program" $args >"$root/out" 2>"$root/err"
  code=$?
  [ "$code" -eq 2 ] || fail "$program $args: exit code $code, not 2; standard error: $(head -c 300 "$root/err")"
  [ "$(cat "$root/err")" = "$program: $first
${usage[$program]}" ] || fail "$program $args: standard error is: $(head -c 300 "$root/err")"
  [ ! -s "$root/out" ] || fail "$program $args: standard output: $(cat "$root/out")"
  [ "$ok" -eq 0 ] || echo "$program $args: $first"
done <<'CASES'
HullShaper|--quit-after abc|--quit-after needs a number of seconds, not abc
HullShaper|--offscreen --quit-after|--quit-after needs a number of seconds
HullShaper|--bogus|unknown option --bogus
HullShaper|One.xml Two.xml|more than one vessel file named: Two.xml
HullShaper|-platform offscreen --quit-after -1|--quit-after needs a number of seconds, not -1
PositionDesk|--quit-after abc|--quit-after needs a number of seconds, not abc
PositionDesk|--quit-after|--quit-after needs a number of seconds
PositionDesk|--bogus|unknown option --bogus
PositionDesk|current.ccc|takes no file: current.ccc
TerrainScope|--quit-after abc|--quit-after needs a number of seconds, not abc
TerrainScope|--quit-after nan|--quit-after needs a number of seconds, not nan
TerrainScope|--bogus 1.mtx|unknown option --bogus
TerrainScope|One.mtx Two.mtx|more than one file named: Two.mtx
CASES
[ "$failed" -eq 0 ] || exit 1
echo "ok"
