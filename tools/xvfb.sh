# Sourced by the window tests and the window benchmark: a private X server,
# and a way to end the processes a test started that never hangs.
#
# start_xvfb DIR [WxHxD]  starts Xvfb on a display number it picks itself
# (one screen, 1024x768x24 unless given), with its log and display-number
# file in DIR, and exports DISPLAY; it returns 1 when no display could be
# started. XVFB_PID holds the server's pid for the caller's cleanup.
#
# Given -displayfd and no number, Xvfb takes the first display no other
# server holds and writes its number once it accepts clients, so neither the
# number nor readiness needs guessing, and two tests started at once never
# race for one display.
XVFB_PID=""

start_xvfb() {
  local dir=$1 screen=${2:-1024x768x24} n="" deadline
  : >"$dir/xvfb.displayfd"
  Xvfb -nolisten tcp -screen 0 "$screen" -displayfd 3 3>"$dir/xvfb.displayfd" >"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  deadline=$((SECONDS + 20))
  while [ "$SECONDS" -lt "$deadline" ]; do
    n=$(<"$dir/xvfb.displayfd")
    if [[ $n =~ ^[0-9]+$ ]]; then
      export DISPLAY=":$n"
      return 0
    fi
    process_alive "$XVFB_PID" || break
    sleep 0.05
  done
  stop_process "$XVFB_PID"
  XVFB_PID=""
  return 1
}

# Whether PID runs: a process that ended but is not yet reaped (a zombie)
# does not count.
process_alive() {
  local stat
  { stat=$(<"/proc/$1/stat"); } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# stop_process PID [SECS]  ends PID: SIGTERM, at most SECS seconds (default
# 5) for it to go, then SIGKILL; reaps it when it is the caller's child. An
# empty PID or one already gone is fine.
stop_process() {
  local pid=$1 secs=${2:-5} deadline
  [ -n "$pid" ] || return 0
  if kill "$pid" 2>/dev/null; then
    deadline=$((SECONDS + secs))
    while process_alive "$pid" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    process_alive "$pid" && kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  return 0
}
