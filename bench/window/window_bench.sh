#!/usr/bin/env bash
# The game's window under a private Xvfb, in one run:
#   1. CPU of the game during play (fire held, steering left and right);
#   2. CPU of the present floor: the same window, pacing and uploads, no game;
#   3. CPU of the game idle on the title;
#   4. time from start to the first title picture, in the window and headless.
# CPU is counted from /proc/PID/stat (user + system, every thread of the
# process) over the same wall time for each, as % of one core.
#
# usage: window_bench.sh SKYLANCE PRESENT_FLOOR TITLE_TIME [SECONDS]
set -uo pipefail

SKYLANCE=${1:?usage: window_bench.sh SKYLANCE PRESENT_FLOOR TITLE_TIME [SECONDS]}
FLOOR=${2:?usage: window_bench.sh SKYLANCE PRESENT_FLOOR TITLE_TIME [SECONDS]}
TITLE_TIME=${3:?usage: window_bench.sh SKYLANCE PRESENT_FLOOR TITLE_TIME [SECONDS]}
SECS=${4:-10}

TMP=$(mktemp -d /tmp/skylance_window_bench.XXXXXX)
XVFB_PID=""
APP_PID=""

die() {
  echo "window_bench: $*" >&2
  exit 1
}

cleanup() {
  if [ -n "$APP_PID" ]; then
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/deps.sh installs it)"
done

# shellcheck source=../../tools/xvfb.sh
source "$(dirname "$0")/../../tools/xvfb.sh"
start_xvfb "$TMP" || die "could not start Xvfb on any of :91..:99"

HZ=$(getconf CLK_TCK)
now_ns() { date +%s%N; }
# utime + stime of a process, in clock ticks. The command name in field 2 may
# hold spaces, so fields are counted after its closing parenthesis.
ticks() {
  local s f
  s=$(<"/proc/$1/stat") || return 1
  read -ra f <<<"${s##*) }"
  echo $((f[11] + f[12]))
}
pct() { # ticks, nanoseconds -> "12.34"
  awk -v t="$1" -v ns="$2" -v hz="$HZ" 'BEGIN { printf "%.2f", t / hz / (ns / 1e9) * 100 }'
}

# The window of process $1 named $2, once visible.
WIN=""
wait_window() {
  local deadline=$((SECONDS + 30))
  WIN=""
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$1" 2>/dev/null || die "$2 exited before its window appeared"
    WIN=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1)
    [ -n "$WIN" ] && return 0
    sleep 0.05
  done
  echo "window_bench: windows on $DISPLAY:" >&2
  local w
  for w in $(xdotool search --name . 2>/dev/null); do
    echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" pid $(xdotool getwindowpid "$w" 2>/dev/null)" >&2
  done
  die "no visible window named $2 of process $1 within 30 s"
}
# SDL may map a first window and replace it once its renderer is up; after a
# second of settling the window is looked up again.
settle() {
  wait_window "$@"
  sleep 1
  wait_window "$@"
}
key_down() { xdotool keydown --window "$WIN" "$1"; }
key_up() { xdotool keyup --window "$WIN" "$1"; }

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

echo "Window benchmark on Xvfb $DISPLAY, ${SECS} s each, CPU as % of one core (user + system, all threads)"

# --- 1. The game, playing ---------------------------------------------------
TRACE=$TMP/trace.jsonl
"$SKYLANCE" --trace "$TRACE" >"$TMP/play.log" 2>&1 &
APP_PID=$!
settle "$APP_PID" Skylance
key_down space
deadline=$((SECONDS + 20))
until grep -q '"event":"start"' "$TRACE"; do
  [ "$SECONDS" -lt "$deadline" ] || die "Space did not start a game"
  sleep 0.05
done
lines0=$(wc -l <"$TRACE")
measure steer
lines1=$(wc -l <"$TRACE")
key_up space
stop_app "the game"
PLAY=$CPU PLAY_X=$XCPU
passes=$((lines1 - lines0))
frames=$(sed -n "$((lines0 + 1)),${lines1}p" "$TRACE" | grep -c '"state":"playing"')
overs=$(sed -n "$((lines0 + 1)),${lines1}p" "$TRACE" | grep -c '"event":"gameover"')
PLAY_FPS=$(awk -v n="$frames" -v ns="$WALL_NS" 'BEGIN { printf "%.1f", n / (ns / 1e9) }')
PLAY_PPS=$(awk -v n="$passes" -v ns="$WALL_NS" 'BEGIN { printf "%.1f", n / (ns / 1e9) }')

# --- 2. The present floor ---------------------------------------------------
"$FLOOR" >"$TMP/floor.log" 2>&1 &
APP_PID=$!
settle "$APP_PID" "Skylance floor"
measure idle
stop_app "the present floor"
FLOOR_CPU=$CPU FLOOR_X=$XCPU
FLOOR_RATE=$(sed -n 's/.*(\(.*\) a second).*/\1/p' "$TMP/floor.log")

# --- 3. The game on the title -----------------------------------------------
"$SKYLANCE" >"$TMP/title.log" 2>&1 &
APP_PID=$!
settle "$APP_PID" Skylance
measure idle
stop_app "the game on the title"
TITLE=$CPU TITLE_X=$XCPU

RATIO=$(awk -v g="$PLAY" -v f="$FLOOR_CPU" 'BEGIN { if (f > 0) printf "%.2f", g / f; else print "inf" }')
verdict() { awk -v v="$1" -v lim="$2" -v op="$3" 'BEGIN {
  ok = (op == "le") ? (v <= lim) : (v < lim); print ok ? "met" : "NOT met" }'; }

printf '  %-34s %6s %%   [Xvfb %s %%]  %s frames/s, %s passes/s%s\n' "game, playing (fire held, steering)" \
  "$PLAY" "$PLAY_X" "$PLAY_FPS" "$PLAY_PPS" "$([ "$overs" -gt 0 ] && echo ", $overs game over(s)")"
printf '  %-34s %6s %%   [Xvfb %s %%]  %s pictures/s\n' "present floor (no game)" "$FLOOR_CPU" "$FLOOR_X" \
  "${FLOOR_RATE:-?}"
printf '  %-34s %6s %%   [Xvfb %s %%]\n' "game, idle on the title" "$TITLE" "$TITLE_X"
printf '  %-34s %6sx    (aim <= 1.5x: %s)\n' "game / floor" "$RATIO" "$(verdict "$RATIO" 1.5 le)"
printf '  %-34s %6s %%   (aim < 1 %%: %s)\n' "title idle" "$TITLE" "$(verdict "$TITLE" 1 lt)"
echo

# --- 4. Time to the first title picture -------------------------------------
"$TITLE_TIME" "$SKYLANCE" --runs 7 || die "the title timing failed"
