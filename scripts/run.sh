#!/usr/bin/env bash
# Sets up the machine, builds the project and starts Bathovista.
# Usage: scripts/run.sh [--offscreen] [project.bvp] [--demo] [--start-simulator] [--record <s>] [--quit-after <s>]
# On a first start (no configuration in the data folder yet) --demo is added: the Simulator is the
# device and the demo project opens, so Start in the Simulator's window moves the vessel and F9
# records.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-2}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target Bathovista Simulator NmeaInput Playback geodb_data stage_data companion_programs

args=("$@")
data=${BATHOVISTA_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/Tervaloquine/Bathovista}
if [ ! -f "$data/Config/config.xml" ]; then
  args+=(--demo)
fi
for a in "${args[@]}"; do
  if [ "$a" = "--offscreen" ]; then
    export QT_QPA_PLATFORM=offscreen
  fi
done
export LC_NUMERIC=C
exec "$BUILD_DIR/stage/Bathovista" "${args[@]}"
