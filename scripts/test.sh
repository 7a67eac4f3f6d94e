#!/usr/bin/env bash
# Installs what Brenvo needs, builds it with its tests and runs the whole suite under a virtual
# display. The last line is CTest's summary.
set -euo pipefail
# No accessibility bus runs under the virtual display; do not let every web process warn about it.
export NO_AT_BRIDGE=1
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build_dir=${BRENVO_BUILD_DIR:-$top/build}
cd "$build_dir"
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
