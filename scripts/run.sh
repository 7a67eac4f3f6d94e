#!/usr/bin/env bash
# Installs what Brenvo needs, builds it and starts it on the bundled sample Library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# The program and the sample Library only; the test command builds the tests and benchmarks.
BRENVO_BUILD_TARGETS="brenvo sample_library" "$top/scripts/build.sh"
build_dir=${BRENVO_BUILD_DIR:-$top/build}

sample="$build_dir/samples/Sample.bvl"
if [ -f "$sample" ]; then
  exec "$build_dir/brenvo" "$sample" "$@"
fi
exec "$build_dir/brenvo" "$@"
