#!/bin/bash
# Fails, listing them, when a file of src/ outside src/engine/ includes a header of the web
# engine: WebKitGTK ("webkit2/", "webkit/"), JavaScriptCore ("jsc/", "JavaScriptCore/") or
# libsoup ("libsoup/"). The build's include paths already refuse such a file in every layer but
# the engine's; this check names every such file at once, whatever the build would reach first.
set -u
root=${1:?usage: engine_headers_only_in_engine.sh <source folder>}
cd "$root/src" || exit 1
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*(include|import)[[:space:]]*[<"](webkit2?|jsc|JavaScriptCore|libsoup)/' \
          --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.c' \
          --exclude-dir=engine . | sed 's|^\./|src/|')
if [[ -n "$found" ]]; then
  echo "the web engine's headers are included outside src/engine/:"
  echo "$found"
  exit 1
fi
echo "only src/engine/ includes the web engine's headers"
