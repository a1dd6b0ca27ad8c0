# Sourced by window_bench.sh: a private X server of any screen size (with a
# window manager when asked), CPU counted from /proc, the game's window found
# and driven with xdotool, the game ended as closing its window would.
#
# The caller sets TMP (a private folder) and defines die(); XVFB_PID, WM_PID
# and APP_PID are the processes this file starts, for the caller's cleanup.
XVFB_PID=""
WM_PID=""
APP_PID=""
WIN=""
HZ=$(getconf CLK_TCK)
# shellcheck source=../../tools/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"

# start_display WxHxD [wm]  starts Xvfb (tools/xvfb.sh) with that one screen
# and exports DISPLAY; with "wm", openbox runs on it too (fullscreen needs a
# window manager). Returns 1 when no display could be started.
start_display() {
  local screen=$1 wm=${2:-} deadline
  start_xvfb "$TMP" "$screen" || return 1
  [ "$wm" = wm ] || return 0
  openbox --sm-disable >"$TMP/openbox.log" 2>&1 &
  WM_PID=$!
  # A window manager announces itself on the root window once it runs.
  deadline=$((SECONDS + 20))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  sleep 0.5
}

stop_display() {
  stop_process "$WM_PID"
  stop_process "$XVFB_PID"
  WM_PID="" XVFB_PID=""
}

now_ns() { date +%s%N; }
# utime + stime of a process (every thread), in clock ticks. The command name
# in field 2 may hold spaces, so fields are counted after its closing
# parenthesis.
ticks() {
  local s f
  s=$(<"/proc/$1/stat") || return 1
  read -ra f <<<"${s##*) }"
  echo $((f[11] + f[12]))
}
pct() { # ticks, nanoseconds -> "12.34"
  awk -v t="$1" -v ns="$2" -v hz="$HZ" 'BEGIN { printf "%.2f", t / hz / (ns / 1e9) * 100 }'
}
per_second() { # count, nanoseconds -> "49.8"
  awk -v n="$1" -v ns="$2" 'BEGIN { printf "%.1f", n / (ns / 1e9) }'
}
# "met" or "NOT met" for value OP limit, OP one of lt le ge.
verdict() {
  awk -v v="$1" -v lim="$2" -v op="$3" 'BEGIN {
    ok = (op == "le") ? (v <= lim) : (op == "ge") ? (v >= lim) : (v < lim); print ok ? "met" : "NOT met" }'
}
load() { cut -d' ' -f1 /proc/loadavg; }

# The window of process $1 named $2, once visible within $3 s; sets WIN.
find_window() {
  local deadline=$((SECONDS + ${3:-30}))
  WIN=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$1" 2>/dev/null || die "$2 exited before its window appeared"
    WIN=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1)
    [ -n "$WIN" ] && return 0
    sleep 0.05
  done
  return 1
}
wait_window() {
  find_window "$1" "$2" 30 && return 0
  echo "window_bench: windows on $DISPLAY:" >&2
  xwininfo -root -children 2>&1 | sed -n 's/^ *0x/  0x/p' >&2
  die "no visible window named $2 of process $1 within 30 s"
}
# SDL may map a first window and replace it once its renderer is up; after a
# second of settling the window is looked up again. Under a window manager it
# is given the keyboard, as a player's click would.
settle() {
  wait_window "$@"
  sleep 1
  wait_window "$@"
  [ -z "$WM_PID" ] || xdo windowactivate --sync "$WIN" >/dev/null
}
# Starts "$@" as APP_PID, its output in $TMP/game.log, and settles its window
# named $WINDOW_NAME (default Skylance). When the X server refuses SDL's
# connection, SDL 2 quietly runs on its offscreen driver: the program runs and
# no window ever appears. Such a start is said on standard error, ended and
# made once more.
launch() {
  local name=${WINDOW_NAME:-Skylance} try
  for try in 1 2; do
    "$@" >"$TMP/game.log" 2>&1 &
    APP_PID=$!
    if find_window "$APP_PID" "$name" 20; then
      sleep 1
      settle "$APP_PID" "$name"
      return 0
    fi
    echo "window_bench: no window from $(basename "$1") in 20 s (try $try, load $(load));" \
      "the X server has $(xwininfo -root -children 2>/dev/null | grep -c '^ *0x') top-level windows;" \
      "SDL probably runs on its offscreen driver" >&2
    stop_process "$APP_PID" 0
    APP_PID=""
  done
  die "no visible window named $name from $* after two starts"
}
# An X client's connection is refused now and then by a busy Xvfb (errno
# EAGAIN); a key that did not go out is sent again.
xdo() {
  local try
  for try in 1 2 3 4 5; do
    xdotool "$@" 2>/dev/null && return 0
    sleep 0.02
  done
  echo "window_bench: xdotool $* failed five times" >&2
  return 1
}
key_down() { xdo keydown --window "$WIN" "$1"; }
key_up() { xdo keyup --window "$WIN" "$1"; }
# A key as a player taps it: down, held for a few passes, up.
press() {
  key_down "$1"
  sleep 0.1
  key_up "$1"
}
# The window's inside size, "WxH"; whether it is $1.
geometry() { xdotool getwindowgeometry "$WIN" 2>/dev/null | sed -n 's/^ *Geometry: //p'; }
has_size() { [ "$(geometry)" = "$1" ]; }

# Polls "$@" every 50 ms for up to $1 s.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Ends the measured program as closing its window would (SDL turns SIGTERM
# into the same quit event) and checks it goes quietly.
stop_app() {
  kill -TERM "$APP_PID"
  local deadline=$((SECONDS + 10))
  while kill -0 "$APP_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
  if kill -0 "$APP_PID" 2>/dev/null; then
    echo "window_bench: $1 still ran 10 s after SIGTERM; killed" >&2
    kill -KILL "$APP_PID"
  fi
  wait "$APP_PID"
  local st=$?
  [ "$st" -eq 0 ] || echo "window_bench: $1 exited with status $st" >&2
  APP_PID=""
}

# Measures $APP_PID and Xvfb over the run of "$@"; sets CPU, XCPU, WALL_NS.
measure() {
  local a0 x0 t0 a1 x1 t1
  a0=$(ticks "$APP_PID") && x0=$(ticks "$XVFB_PID") && t0=$(now_ns) || die "cannot read /proc stat"
  "$@"
  a1=$(ticks "$APP_PID") && x1=$(ticks "$XVFB_PID") && t1=$(now_ns) || die "the measured program ended early"
  WALL_NS=$((t1 - t0))
  CPU=$(pct $((a1 - a0)) "$WALL_NS")
  XCPU=$(pct $((x1 - x0)) "$WALL_NS")
}

# Steers left and right in half seconds for about $SECS s; fire stays held.
steer() {
  local end=$(($(now_ns) + SECS * 1000000000)) dir=Left
  while [ "$(now_ns)" -lt "$end" ]; do
    key_down "$dir"
    sleep 0.5
    key_up "$dir"
    if [ "$dir" = Left ]; then dir=Right; else dir=Left; fi
  done
}
idle() { sleep "$SECS"; }

# Starts the game with a trace and "$@", and holds Space (fire) until a game
# has started; Space stays held. Sets APP_PID, WIN, TRACE.
start_playing() {
  TRACE=$TMP/trace.jsonl
  rm -f "$TRACE"
  launch "$SKYLANCE" --trace "$TRACE" "$@"
  key_down space
  wait_for 20 grep -qs '"event":"start"' "$TRACE" || die "Space did not start a game ($*)"
}

# Plays (fire held, steering) for $SECS s with the game already started and
# measures it; sets CPU, XCPU, WALL_NS, FPS (frames a second, from the
# trace's playing lines), PPS (passes a second) and OVERS (games lost).
play_measured() {
  local lines0 lines1 part
  lines0=$(wc -l <"$TRACE")
  measure steer
  lines1=$(wc -l <"$TRACE")
  part=$(sed -n "$((lines0 + 1)),${lines1}p" "$TRACE")
  FPS=$(per_second "$(grep -c '"state":"playing"' <<<"$part")" "$WALL_NS")
  PPS=$(per_second $((lines1 - lines0)) "$WALL_NS")
  OVERS=$(grep -c '"event":"gameover"' <<<"$part")
}
