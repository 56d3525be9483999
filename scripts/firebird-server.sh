#!/usr/bin/env bash
# Starts or stops the local Firebird server that the tests connecting by host:path use.
#   scripts/firebird-server.sh start|stop|force-stop|status
# There is no init system here: the server runs as its own user under fbguard, listening
# on 127.0.0.1:3050. The package writes the SYSDBA password to
# /etc/firebird/3.0/SYSDBA.password (root only); "start" copies it to $state/SYSDBA.password,
# readable by the user who runs the tests. Runs of test.sh at the same time share one server:
# "stop" stops it only when the last of them is done, and never a server it did not start.
set -euo pipefail

state="${ZVO_FB_STATE:-/tmp/zovrasii-firebird-$(id -u)}"
rundir=/run/firebird3.0
pidfile="$rundir/firebird.pid"
port=3050

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "firebird-server: need root or sudo" >&2; exit 1; }
  SUDO="sudo -n"
fi

listening() { (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; }

install_server() {
  dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed' && return 0
  echo "firebird-server: installing firebird3.0-server"
  # No questions (an empty SYSDBA password makes the package choose a random one), and no
  # attempt to start a service while installing.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password" | $SUDO debconf-set-selections
  local policy=/usr/sbin/policy-rc.d made_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    made_policy=1
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends firebird3.0-server \
    || { [ -n "$made_policy" ] && $SUDO rm -f "$policy"; return 1; }
  [ -n "$made_policy" ] && $SUDO rm -f "$policy"
  return 0
}

copy_password() {
  mkdir -p "$state"
  chmod 700 "$state"
  $SUDO cat /etc/firebird/3.0/SYSDBA.password > "$state/SYSDBA.password"
  chmod 600 "$state/SYSDBA.password"
}

# Counts the runs using the server; $1 is +1 or -1. Prints the new count.
count_users() {
  mkdir -p "$state"
  (
    flock 9
    local n=0
    [ -f "$state/users" ] && n="$(cat "$state/users")"
    n=$((n + $1))
    [ "$n" -lt 0 ] && n=0
    echo "$n" > "$state/users"
    echo "$n"
  ) 9>"$state/lock"
}

start() {
  install_server
  copy_password
  count_users +1 >/dev/null
  if listening; then
    echo "firebird-server: already listening on 127.0.0.1:$port"
    return 0
  fi
  $SUDO mkdir -p "$rundir"
  $SUDO chown firebird:firebird "$rundir"
  $SUDO chmod 770 "$rundir"
  # The server keeps its lock files in its own folder, so that no folder made by another
  # user (an embedded engine's /tmp/firebird) can stop it.
  $SUDO runuser -u firebird -- env FIREBIRD_LOCK="$rundir" /usr/sbin/fbguard -daemon -forever -pidfile "$pidfile" \
    >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do
    if listening; then
      touch "$state/started"
      echo "firebird-server: listening on 127.0.0.1:$port"
      return 0
    fi
    sleep 0.1
  done
  echo "firebird-server: the server did not start listening on 127.0.0.1:$port" >&2
  return 1
}

stop() {
  local users
  users="$(count_users -1)"
  if [ "$users" -gt 0 ]; then
    echo "firebird-server: still used by $users other run(s); left running"
    return 0
  fi
  if [ ! -f "$state/started" ]; then
    echo "firebird-server: not started here; left as it is"
    return 0
  fi
  rm -f "$state/started"
  force_stop
}

force_stop() {
  local guard server
  guard="$(pgrep -u firebird -x fbguard || true)"
  if [ -n "$guard" ]; then
    # fbguard first, so that it does not restart the server it watches.
    $SUDO kill $guard 2>/dev/null || true
  fi
  server="$(pgrep -u firebird -x firebird || true)"
  if [ -n "$server" ]; then
    $SUDO kill $server 2>/dev/null || true
  fi
  for _ in $(seq 1 50); do
    listening || { echo "firebird-server: stopped"; return 0; }
    sleep 0.1
  done
  echo "firebird-server: the server still listens" >&2
  return 1
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  force-stop) force_stop ;;
  status) listening && echo "listening" || { echo "not listening"; exit 1; } ;;
  *) echo "usage: $0 start|stop|force-stop|status" >&2; exit 2 ;;
esac
