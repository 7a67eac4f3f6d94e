#!/usr/bin/env bash
# Start-up benchmark: starts the real program on the sample Library under its own Xvfb display
# several times and reports the time from starting the process to the main window's first
# drawing with the Library loaded (the median is the figure that counts; the target is below
# 400 ms). The time counts from just before the process is started, so loading the shared
# libraries is part of it; the program reports the wall-clock time of its first drawing.
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-${BRENVO_BUILD_DIR:-$top/build}}
runs=${2:-15}
program="$build_dir/brenvo"
library="$build_dir/samples/Sample.bvl"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
[ -f "$library" ] || { echo "no sample Library at $library" >&2; exit 1; }

source "$top/bench/bench_support.sh"
bench_start_display

times=()
for i in $(seq 1 "$runs"); do
  # Every run after the first uses the profile of the run before, as a user's second start
  # does; the first run is a first start.
  previous=""
  if [ "$i" -gt 1 ]; then previous="$work/profile$((i - 1))"; fi
  bench_profile "$work/profile$i" "$previous"
  launched=$(date +%s%6N)
  line=$(env -i "${profile_env[@]}" BRENVO_REPORT_SHOWN=1 \
           timeout 30 "$program" "$library" 2>&1 >/dev/null | grep -m1 "shown at" || true)
  shown=$(echo "$line" | sed -n 's/.*shown at \([0-9]*\) us.*/\1/p')
  [ -n "$shown" ] || { echo "run $i: the main window was not reported" >&2; exit 1; }
  ms=$(( (shown - launched) / 1000 ))
  times+=("$ms")
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print int((a[NR/2]+a[NR/2+1])/2)}')
echo "start-up to main window shown, $runs runs (ms): $(echo $sorted | tr '\n' ' ')"
echo "median: $median ms (target: below 400 ms)"
