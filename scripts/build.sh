#!/usr/bin/env bash
# Configures and builds Brenvo into build/ (or the folder given as $BRENVO_BUILD_DIR): everything,
# or only the targets named in $BRENVO_BUILD_TARGETS (separated by spaces).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BRENVO_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
read -r -a targets <<<"${BRENVO_BUILD_TARGETS:-}"
ninja -C "$build_dir" "${targets[@]}"
