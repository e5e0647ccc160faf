#!/usr/bin/env bash
# A run killed with SIGKILL leaves its run marker; the next start reopens the project it names
# (and does not relaunch anything by itself) with the device the killed demo run set up. A clean
# end removes the marker.
set -u
stage=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_CONFIG_HOME=$root/home/.config BATHOVISTA_DATA=$root/data
unset XDG_DATA_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
marker=$BATHOVISTA_DATA/Bathovista.running
trace=$BATHOVISTA_DATA/Tracing/Trace_General.txt
demo=$HOME/Documents/Bathovista/Demo/demo.bvp
fail() { echo "FAIL: $*"; cat "$trace" 2>/dev/null; exit 1; }

"$stage/Bathovista" --offscreen --demo >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  [ -s "$marker" ] && grep -q "Finished starting plugins" "$trace" 2>/dev/null && break
  sleep 0.1
done
[ -s "$marker" ] || { kill -9 $pid; fail "no run marker while running"; }
kill -9 $pid
wait $pid 2>/dev/null
[ "$(cat "$marker")" = "$demo" ] || fail "marker names [$(cat "$marker")], not the demo project"

# The next start, without --demo and with the recent list ignored (factory setting), reopens it.
timeout 60 "$stage/Bathovista" --offscreen --quit-after 2 >/dev/null 2>&1
code=$?
[ "$code" -eq 0 ] || fail "second start exit code $code"
grep -qF "[Survey] The previous run did not end cleanly; reopening project: [$demo]." "$trace" || fail "not reopened"
[ ! -e "$marker" ] || fail "marker left after a clean end"
[ "$(grep -c 'Starting Tervaloquine Bathovista' "$trace")" -eq 2 ] || fail "the program was started again by itself"
# The demo's Simulator was written to the configuration when --demo set it up, so the restart
# without --demo has it as device.
[ "$(grep -cF '[Survey] Plugin has been started without errors: [Bathovista Simulator Plugin].' "$trace")" -eq 2 ] \
  || fail "the second start did not start the demo's Simulator"
echo "crash restart: ok"
