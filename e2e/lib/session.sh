#!/usr/bin/env bash
# Inside the private session bus: the notification server and the tray host, then the tests.
set -euo pipefail
exec 2>&4 4>&-
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
notification_daemon="$1"
shift

pids=()
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Services started by the bus (the accessibility bus) need the display too.
dbus-update-activation-environment DISPLAY XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME \
  XDG_RUNTIME_DIR 2>/dev/null

log="$VANTOLI_E2E_WORK"
"$notification_daemon" >"$log/notification-daemon.log" 2>&1 &
pids+=($!)
owned=no
for _ in $(seq 100); do
  if gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications 2>/dev/null |
    grep -q true; then
    owned=yes
    break
  fi
  sleep 0.1
done
[[ $owned == yes ]] || { echo "e2e: the notification server did not start" >&2; exit 1; }

trayer --edge bottom --align right --widthtype pixel --width 240 --heighttype pixel \
  --height 40 --SetDockType false --transparent false >"$log/trayer.log" 2>&1 &
pids+=($!)
tray=no
for _ in $(seq 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'; then
    tray=yes
    break
  fi
  sleep 0.1
done
[[ $tray == yes ]] || { echo "e2e: the tray host did not start" >&2; exit 1; }

cd "$here"
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  files=(tests/*.test.mjs)
fi
# One program at a time: the tests share the display, the bus and the application's name.
# The limit holds for a whole file: the screen reader's table waits for Orca at every row and
# takes over a minute and a half on a loaded machine. A benchmark may ask for a longer one.
node --test --test-concurrency=1 --test-timeout="${VANTOLI_E2E_TIMEOUT:-300000}" "${files[@]}"
