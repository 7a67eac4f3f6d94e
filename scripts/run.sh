#!/usr/bin/env bash
# Installs what Brenvo needs, builds it and starts it on the bundled sample Library.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build_dir=${BRENVO_BUILD_DIR:-$top/build}

# A desktop session has a session bus, through which the toolkit keeps its own settings (the
# file chooser's, for one) and reaches the accessibility bus. Without one (a bare X server, a
# virtual display, a remote shell) neither can work, and the toolkit and every web process
# would warn about it again and again: keep the toolkit's settings for this run only, and do
# not look for an accessibility bus.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ] &&
   ! command -v dbus-launch >/dev/null 2>&1; then
  export GSETTINGS_BACKEND=${GSETTINGS_BACKEND:-memory}
  export NO_AT_BRIDGE=1
  export WEBKIT_A11Y_BUS_ADDRESS=
fi

sample="$build_dir/samples/Sample.bvl"
if [ -f "$sample" ]; then
  exec "$build_dir/brenvo" "$sample" "$@"
fi
exec "$build_dir/brenvo" "$@"
