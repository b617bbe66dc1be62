# Sourced by the scripts that run Vantorel.exe under Wine on a private virtual display: a scratch
# folder, the clean-up of everything they start, a bounded wait, and the display itself.
# The caller sets wine_pid once the program runs.

work=$(mktemp -d)
xvfb_pid=
wine_pid=
cleanup() {
  if [[ -n "$wine_pid" ]] && kill -0 "$wine_pid" 2>/dev/null; then kill "$wine_pid" 2>/dev/null || true; fi
  if [[ -n "$wine_pid" ]]; then timeout 30 wineserver -k 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Starts Xvfb on a free display number and exports DISPLAY.
# Xvfb picks a free display number itself and writes it to the given descriptor.
start_virtual_display() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  wait_for 20 grep -q '[0-9]' "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(tr -dc '0-9' <"$work/display")
}
