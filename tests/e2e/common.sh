# shellcheck shell=bash
# Sourced by each window test as its first step, with the test's arguments:
#
#   source "$(dirname "$0")/common.sh" "$@"    # SKYLANCE XSHOT OUTDIR
#
# It gives the test a folder of its own, OUT = OUTDIR/NAME (NAME is the
# script's name less "window_"), so tests run side by side never share a
# file, and a private player's home in it: no settings, score table or
# pictures folder of the machine's. It starts a private X server and exports
# DISPLAY. On exit, however the test ends, every process it started gets a
# few seconds to go and is then killed: a stuck one never hangs the test.
# The game that start_game starts writes its trace to TRACE and what it says
# to GAMELOG.
set -uo pipefail

TEST=$(basename "$0" .sh)
SKYLANCE=${1:?usage: $TEST.sh SKYLANCE XSHOT OUTDIR}
XSHOT=${2:?usage: $TEST.sh SKYLANCE XSHOT OUTDIR}
OUT=${3:?usage: $TEST.sh SKYLANCE XSHOT OUTDIR}/${TEST#window_}
readonly TRACE=$OUT/trace.jsonl
readonly GAMELOG=$OUT/game.log

XVFB_PID=""   # the X server (tools/xvfb.sh)
WM_PID=""     # the window manager, when start_wm started one
OTHER_PID=""  # another program a test puts on the display
GAME_PID=""   # the game start_game started
WIN=""        # its window

say() { echo "$TEST: $*"; }

# Ends the test as failed, leaving the window as it was (when there is one)
# in OUT and showing the last of what the game said.
fail() {
  echo "$TEST: FAIL: $*" >&2
  if [ -n "$WIN" ] && [ -n "$GAME_PID" ] && process_alive "$GAME_PID"; then
    "$XSHOT" --window "$WIN" --out "$OUT/failure.png" >/dev/null 2>&1 &&
      echo "$TEST: the window as it was: $OUT/failure.png" >&2
  fi
  if [ -s "$GAMELOG" ]; then
    echo "$TEST: skylance said:" >&2
    tail -n 20 "$GAMELOG" >&2
  fi
  exit 1
}

cleanup() {
  local p
  for p in "$GAME_PID" "$OTHER_PID" "$WM_PID" "$XVFB_PID"; do stop_process "$p"; done
  rm -f "$OUT/xvfb.displayfd"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=../../tools/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb.sh"

# Polls `cmd...` every 50 ms until it succeeds or `secs` have passed.
wait_for() {
  local secs=$1
  shift
  local deadline=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

rgb_of() { # "#RRGGBB" -> "R G B"
  local h=${1#\#}
  echo "$((16#${h:0:2})) $((16#${h:2:2})) $((16#${h:4:2}))"
}

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
[ -x "$SKYLANCE" ] || fail "no game binary at $SKYLANCE"
[ -x "$XSHOT" ] || fail "no xshot at $XSHOT"
rm -rf "$OUT"
mkdir -p "$OUT/home"
export HOME=$OUT/home XDG_CONFIG_HOME=$OUT/home/config XDG_DATA_HOME=$OUT/home/data
export XDG_PICTURES_DIR=$OUT/home/pictures
start_xvfb "$OUT" || fail "could not start Xvfb (see $OUT/xvfb.log)"
say "Xvfb on $DISPLAY"

# start_wm  puts openbox on the display, as a player's desktop has a window
# manager, and returns once it has taken the screen over.
wm_ready() {
  local props
  props=$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_WORKAREA 2>/dev/null) &&
    grep -q 'window id' <<<"$props" && grep -q '^_NET_WORKAREA(CARDINAL) =' <<<"$props"
}
start_wm() {
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/deps.sh installs it)"
  openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
  WM_PID=$!
  wait_for 20 wm_ready || fail "openbox did not start (see $OUT/openbox.log)"
}

# The game's visible window, in WIN; the game ending first fails the test.
find_window() {
  process_alive "$GAME_PID" || fail "skylance exited before its window appeared"
  WIN=$(xdotool search --all --onlyvisible --pid "$GAME_PID" --name '^Skylance$' 2>/dev/null | head -n 1)
  [ -n "$WIN" ]
}

# start_game [ARGS...]  starts the window game with ARGS, tracing to TRACE,
# and waits for its window. It starts as from a terminal: a background job
# of a script starts with SIGINT ignored, and SDL leaves an ignored signal
# alone. X, SDL and the GL drivers keep allocations for the life of a window
# game, so its leak check is off unless the test sets GAME_LEAK_CHECK=1;
# leak checking of the game's own objects is the headless tests' business.
GAME_LEAK_CHECK=0
start_game() {
  local asan=${ASAN_OPTIONS:-}
  [ "$GAME_LEAK_CHECK" = 1 ] || asan="detect_leaks=0${asan:+:$asan}"
  rm -f "$TRACE"
  ASAN_OPTIONS=$asan env --default-signal=INT,TERM "$SKYLANCE" --trace "$TRACE" "$@" >"$GAMELOG" 2>&1 &
  GAME_PID=$!
  wait_for 30 find_window || fail "no visible window named Skylance within 30 s"
}

# start_focused [ARGS...]  start_game, then waits for the first passes (they
# come once the title is up) and gives the window the focus.
start_focused() {
  start_game "$@"
  wait_for 30 grep -q '"pass":2[,}]' "$TRACE" || fail "the game does not run its passes"
  xdotool windowactivate --sync "$WIN" 2>/dev/null
}

# Trace lines holding a pattern; passes the game has run; frames it has
# played (whole lines only: the last line may still be being written).
count() {
  local n
  n=$(grep -c -- "$1" "$TRACE" 2>/dev/null)
  echo "${n:-0}"
}
passes() { count '"pass":'; }
frames() { grep '"state":"playing"' "$TRACE" 2>/dev/null | grep -cE '\]\}$'; }
# count_reaches PATTERN N  succeeds once N trace lines hold PATTERN.
count_reaches() { [ "$(count "$1")" -ge "$2" ]; }
# passes_reach N, frames_reach N  succeed once the game has run N passes,
# played N frames.
passes_reach() { [ "$(passes)" -ge "$1" ]; }
frames_reach() { [ "$(frames)" -ge "$1" ]; }

# hold KEY SECS CMD...  holds KEY down in the game's window until CMD
# succeeds, at most SECS seconds, then lets it go; succeeds when CMD did.
# The game reads the keys once a pass, so a press and a release sent back to
# back could fall between two reads; a key held until what it does shows is
# a press the game has seen.
hold() {
  local key=$1 secs=$2 ok
  shift 2
  xdotool keydown --window "$WIN" "$key"
  wait_for "$secs" "$@"
  ok=$?
  xdotool keyup --window "$WIN" "$key" 2>/dev/null
  return $ok
}

# ended_within SECS  waits for the game to end, at most SECS seconds, and sets
# STATUS to its exit status (128 + the signal, when one ended it).
STATUS=""
game_gone() { ! process_alive "$GAME_PID"; }
# shellcheck disable=SC2034  # STATUS is for the tests
ended_within() {
  wait_for "$1" game_gone || fail "skylance still runs $1 s later"
  wait "$GAME_PID"
  STATUS=$?
  GAME_PID=""
}
