# Sourced by the window tests: small helpers shared by them.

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
