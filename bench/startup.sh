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

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, started once, so its start-up is not counted. It is kept alive between
# the runs (-noreset) as a desktop session's display is: otherwise it would reset each time the
# program leaves, and every start would pay again for the GL set-up that GTK performs once per
# display and remembers on it.
display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

times=()
for i in $(seq 1 "$runs"); do
  profile="$work/profile$i"
  mkdir -p "$profile"
  # Every run after the first uses the profile of the run before, as a user's second start
  # does; the first run is a first start.
  if [ "$i" -gt 1 ]; then cp -r "$work/profile$((i - 1))/." "$profile/"; fi
  launched=$(date +%s%6N)
  line=$(env -i PATH="$PATH" DISPLAY="$display" HOME="$profile" \
           XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" \
           XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$work" NO_AT_BRIDGE=1 \
           BRENVO_REPORT_SHOWN=1 \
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
