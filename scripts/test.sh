#!/usr/bin/env bash
# Installs what Brenvo needs, builds it with its tests and runs the whole suite under a virtual
# display. A passing test shows only in the count of tests run; a failed one is printed with its
# whole output. The summary comes last.
set -euo pipefail
# No accessibility bus runs under the virtual display; neither the toolkit nor the engine's web
# processes should look for one and warn that it is missing. (The test programs set the same
# themselves, for runs that do not come through this script.)
export NO_AT_BRIDGE=1
export WEBKIT_A11Y_BUS_ADDRESS=
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build_dir=${BRENVO_BUILD_DIR:-$top/build}
cd "$build_dir"
# Most tests spend their time waiting for web processes and the display rather than computing,
# so twice as many run at once as there are cores. A run whose tests compute more (under the
# sanitizers) names its own number in $BRENVO_TEST_JOBS.
jobs=${BRENVO_TEST_JOBS:-$(($(nproc) * 2))}
run_suite() { xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" "$@"; }
# On a terminal CTest keeps its progress on one line. Elsewhere (a log, CI) it writes a line as
# each test starts and another as it passes: both are left out.
if [ -t 1 ]; then
  run_suite --progress
else
  run_suite | awk '/^ +Start +[0-9]+: / || /^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/ { next }
                   { print; fflush() }'
fi
