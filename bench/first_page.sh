#!/usr/bin/env bash
# First-page benchmark: starts the program and a bare gtkmm + WebKitGTK window (bare_web_window)
# on the same address, side by side, several times each, and reports the time from starting the
# process to the first request for the page, as a local HTTP server sees it. The ratio of the
# medians is the figure that counts (the target is 1.05 or less). The bare window runs twice in each
# round: once as it is, and once with its web process in the engine's sandbox, which the program
# always keeps on; the ratio to the sandboxed one compares like with like. All run under one Xvfb
# display of their own, in turning order, each with its own private profile.
#
# Usage: bench/first_page.sh [BUILD_DIR] [RUNS] [OTHER_PROGRAM]
# OTHER_PROGRAM, another build of the program (an earlier one, say), joins the rotation and gets
# its own ratio, so that a change is measured side by side with what it changed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-${BRENVO_BUILD_DIR:-$top/build}}
runs=${2:-15}
other=${3:-}
program="$build_dir/brenvo"
bare="$build_dir/bench/bare_web_window"
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
[ -x "$bare" ] || { echo "no bare window at $bare" >&2; exit 1; }
[ -z "$other" ] || [ -x "$other" ] || { echo "no program at $other" >&2; exit 1; }

source "$top/bench/bench_support.sh"
bench_start_display

# The server writes "<path> <wall-clock microseconds>" for the first request of each path.
requests="$work/requests"
: >"$requests"
python3 - "$requests" "$work/port" <<'PY' &
import http.server, sys, time
log, port_file = sys.argv[1], sys.argv[2]
seen = set()
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        now = time.time_ns() // 1000
        if self.path not in seen:
            seen.add(self.path)
            with open(log, "a") as f:
                f.write(f"{self.path} {now}\n")
        body = b"<html><head><title>First page</title></head><body>First page</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
PY
bench_pids+=("$!")
for _ in $(seq 1 100); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
port=$(cat "$work/port")

# One start: prints the milliseconds from the start to the first request of its own path. The
# arguments after the executable go before the address.
start() {
  local name=$1 run=$2 executable=$3
  shift 3
  local path="/$name-$run" previous=""
  # Every run after the first uses the profile of the run before, as a second start does.
  if [ "$run" -gt 0 ]; then previous="$work/$name-profile$((run - 1))"; fi
  bench_profile "$work/$name-profile$run" "$previous"
  local launched
  launched=$(date +%s%6N)
  env -i "${profile_env[@]}" "$executable" "$@" "http://127.0.0.1:$port$path" >/dev/null 2>&1 &
  local pid=$! requested=""
  for _ in $(seq 1 600); do
    requested=$(awk -v p="$path" '$1 == p {print $2}' "$requests")
    [ -n "$requested" ] && break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$requested" ] || { echo "$name run $run: no request came" >&2; exit 1; }
  echo $(( (requested - launched) / 1000 ))
}

median() {
  printf '%s\n' "$@" | sort -n |
    awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'
}

# Run 0 of each is a first start and fills the system's caches: it is not counted.
start bare 0 "$bare" >/dev/null
start sandboxed 0 "$bare" --sandbox >/dev/null
start brenvo 0 "$program" >/dev/null
[ -z "$other" ] || start other 0 "$other" >/dev/null
bare_times=()
sandboxed_times=()
brenvo_times=()
other_times=()
for run in $(seq 1 "$runs"); do
  # The order turns each run, so that no program always follows the same one.
  order=(bare sandboxed brenvo other)
  shift_by=$((run % 4))
  for k in 0 1 2 3; do
    name=${order[$(((k + shift_by) % 4))]}
    case $name in
      bare) bare_times+=("$(start bare "$run" "$bare")") ;;
      sandboxed) sandboxed_times+=("$(start sandboxed "$run" "$bare" --sandbox)") ;;
      brenvo) brenvo_times+=("$(start brenvo "$run" "$program")") ;;
      other) [ -z "$other" ] || other_times+=("$(start other "$run" "$other")") ;;
    esac
  done
done
report() {
  local label=$1
  shift
  echo "$label start to first request, $runs runs (ms): $(printf '%s\n' "$@" | sort -n | tr '\n' ' ')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
bare_median=$(median "${bare_times[@]}")
sandboxed_median=$(median "${sandboxed_times[@]}")
brenvo_median=$(median "${brenvo_times[@]}")
report "bare window:" "${bare_times[@]}"
report "sandboxed:  " "${sandboxed_times[@]}"
report "brenvo:     " "${brenvo_times[@]}"
echo "medians: bare $bare_median ms, bare sandboxed $sandboxed_median ms, brenvo $brenvo_median ms"
echo "ratio $(ratio "$brenvo_median" "$bare_median") to the bare window," \
  "$(ratio "$brenvo_median" "$sandboxed_median") to the sandboxed one (target: 1.05 or less)"
if [ -n "$other" ]; then
  other_median=$(median "${other_times[@]}")
  report "other:      " "${other_times[@]}"
  echo "other program: median $other_median ms, ratio $(ratio "$other_median" "$bare_median")" \
    "to the bare window, $(ratio "$other_median" "$sandboxed_median") to the sandboxed one"
fi
