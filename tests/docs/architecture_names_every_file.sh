#!/bin/bash
# Fails, listing them, when a file of src/ is not named in docs/architecture.md. A file counts
# as named when the page gives its path with its name's stem ("src/platform/file_io.*" or
# ".cpp"), when a line that gives its folder ("src/library/") also gives its stem in the short
# form ("`book.*`"), or when the page names its whole folder ("`src/res/bitmaps/`").
set -u
root=${1:?usage: architecture_names_every_file.sh <source folder>}
doc="$root/docs/architecture.md"
[[ -r "$doc" ]] || { echo "cannot read $doc"; exit 1; }

missing=0
while IFS= read -r path; do
  folder=${path%/*}
  name=${path##*/}
  stem=${name%%.*}
  grep -qF -- "$folder/$stem." "$doc" && continue
  grep -F -- "$folder/" "$doc" | grep -qF -- "\`$stem." && continue
  grep -qF -- "\`$folder/\`" "$doc" && continue
  echo "not named in docs/architecture.md: $path"
  missing=1
done < <(cd "$root" && find src -type f | LC_ALL=C sort)

[[ $missing == 0 ]] && echo "every file of src/ is named in docs/architecture.md"
exit $missing
