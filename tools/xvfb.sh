# Sourced by the window test and the window benchmark: a private X server.
#
# start_xvfb DIR [WxHxD]  starts Xvfb on the first free display of :91..:99
# (one screen, 1024x768x24 unless given), with its log and display-number
# file in DIR, and exports DISPLAY; it returns 1 when no display could be
# started. XVFB_PID holds the server's pid for the
# caller's cleanup.
#
# Xvfb writes the display number to -displayfd once it accepts clients, so
# readiness needs no guessing; a number another server holds makes it exit,
# and the next one is tried.
XVFB_PID=""

start_xvfb() {
  local dir=$1 screen=${2:-1024x768x24} n deadline
  for n in 91 92 93 94 95 96 97 98 99; do
    [ -e "/tmp/.X$n-lock" ] && continue
    : >"$dir/xvfb.displayfd"
    Xvfb ":$n" -nolisten tcp -screen 0 "$screen" -displayfd 3 3>"$dir/xvfb.displayfd" \
      >"$dir/xvfb.log" 2>&1 &
    XVFB_PID=$!
    deadline=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$deadline" ]; do
      if [ -s "$dir/xvfb.displayfd" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
  done
  return 1
}
