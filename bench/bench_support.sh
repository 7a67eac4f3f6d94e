# What the shell benchmarks share, sourced by them: a private folder, a display of their own and
# the private profile each start of a program runs in. Sourcing it makes the folder `work`, which
# goes when the benchmark ends, together with every process whose id is in `bench_pids`.

work=$(mktemp -d)
bench_pids=()
bench_cleanup() {
  local pid
  for pid in "${bench_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap bench_cleanup EXIT

# Starts an Xvfb display of the benchmark's own on a free display number, names it in `display`
# and waits until it takes clients. It is started once, so its start-up is not counted, and it is
# kept alive between the runs (-noreset) as a desktop session's display is: otherwise it would
# reset each time a program leaves, and every start would pay again for the GL set-up that GTK
# performs once per display and remembers on it.
bench_start_display() {
  display=""
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "no free display number" >&2; exit 1; }
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  bench_pids+=("$!")
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
}

# Makes the private profile folder $1 for a start and sets `profile_env` to the whole
# environment of a start in it (for `env -i`): the caller's search path, the benchmark's display
# and the profile's folders, nothing else. With a second argument, the profile starts as a copy
# of that earlier one, as a user's next start finds the profile of the start before.
bench_profile() {
  local profile=$1 previous=${2:-}
  mkdir -p "$profile"
  if [ -n "$previous" ]; then cp -r "$previous/." "$profile/"; fi
  profile_env=(PATH="$PATH" DISPLAY="$display" HOME="$profile"
               XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
               XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$work" NO_AT_BRIDGE=1)
}
