#!/usr/bin/env bash
# Two whole `cuewright` programs on two hosts: each host in its own network,
# mount and PID namespaces with its own D-Bus and avahi-daemon (ns_host.sh),
# joined by a veth pair and nothing else.
#
# Program A (machine "stage") opens a script in the prompter; program B
# (machine "remote") opens the remote sender screen. The driver
# (two_programs.mjs, run inside host A) speaks the automation protocol to
# both: discovery, invitation, accept, start, speed, stop, back to start,
# 1,000 commands for the latency figure, hostile bytes from host B with a
# raw socket, the connections kept inside the namespaces, and last program
# B killed, which A must see as not connected, with its alert, within 3 s.
# A second sender on host B is then frozen (no goodbye, no heartbeats): A
# must let it go within 3 s as well.
#   two_programs.sh CUEWRIGHT      (needs root, unshare, nsenter, ip and
#                                   Node.js with WebSocket; else exit 77)
set -u
program=$(realpath "${1:?usage: two_programs.sh CUEWRIGHT}")
here=$(cd "$(dirname "$0")" && pwd)

. "$here/needs.sh"
needs_namespaces nsenter ss node
node --experimental-websocket -e 'process.exit(typeof WebSocket === "function" ? 0 : 1)' 2>/dev/null \
    || skip "this Node.js has no WebSocket client"

work=$(mktemp -d /tmp/cw-two-programs.XXXXXX)
tag=$$
if_a=cwpa$tag if_b=cwpb$tag
pids=()
failures=0

cleanup() {
    for pid in "${programs[@]:-}"; do [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; done
    for host in a b; do [ -p "$work/$host.cmd" ] && echo quit >"$work/$host.cmd" & done
    sleep 0.5
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    ip link del "$if_a" 2>/dev/null
    if [ "$failures" != 0 ]; then
        for f in "$work"/*.cw "$work"/*.host "$work"/data-*/cuewright.log; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_for() { # file pattern seconds
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        grep -qE "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

host_pid=

# A program on a host, in all its namespaces (the web server finds its
# sockets in the host's /proc), under a machine name of its own (so the two
# peers' names differ), with a data folder of its own. Its pid, as seen
# from here, is added to `programs`.
programs=()
start_program() { # host_pid machine data listen port
    mkdir -p "$work/data-$2"
    nsenter -t "$1" -n -m -p -- unshare --uts -- sh -c 'hostname "$1"; shift; exec "$@"' sh "$2" \
        "$program" --automation --port "$5" --listen "$4" --data-dir "$work/data-$2" >"$work/$2.cw" 2>&1 &
    local entered=$! child=
    for _ in $(seq 50); do
        child=$(cat /proc/"$entered"/task/*/children 2>/dev/null | awk '{print $1}')
        [ -n "$child" ] && break
        sleep 0.1
    done
    programs+=("$child")
}

ip link add name "$if_a" type veth peer name "$if_b" || skip "cannot make a veth pair"
start_ns_host a "$if_a" 10.231.0.1 /bin/false
ip link set "$if_a" netns "$host_pid"
pid_a=$host_pid
start_ns_host b "$if_b" 10.231.0.2 /bin/false
ip link set "$if_b" netns "$host_pid"
pid_b=$host_pid
wait_for "$work/a.host" ready 20 || fail "host a has no D-Bus and avahi-daemon"
wait_for "$work/b.host" ready 20 || fail "host b has no D-Bus and avahi-daemon"
ip link show "$if_a" >/dev/null 2>&1 && fail "the veth pair is still in the outer namespace"
[ "$failures" = 0 ] || exit 1

# Host B has a second sender's program, frozen later on.
start_program "$pid_a" stage "$work/data-stage" 127.0.0.1 8765
program_a=${programs[0]}
start_program "$pid_b" remote "$work/data-remote" 10.231.0.2 8765
program_b=${programs[1]}
start_program "$pid_b" spare "$work/data-spare" 10.231.0.2 8766
program_spare=${programs[2]}
wait_for "$work/stage.cw" 'Open http://' 20 || fail "program A printed no address"
wait_for "$work/remote.cw" '^  http://' 20 || fail "program B printed no address"
wait_for "$work/spare.cw" '^  http://' 20 || fail "program B's spare printed no address"
[ "$failures" = 0 ] || exit 1
url_a=$(grep -oE 'Open http://[^ ]+' "$work/stage.cw" | head -1 | cut -c6-)
url_b=$(grep -oE '^  http://[^ ]+' "$work/remote.cw" | head -1 | tr -d ' ')
url_spare=$(grep -oE '^  http://[^ ]+' "$work/spare.cw" | head -1 | tr -d ' ')

# Nothing of the two programs is reachable from outside the namespaces.
ss -Htn state established | grep -q '10\.231\.0\.' && fail "the outer namespace holds a connection to the hosts"

# The driver sits in host A's network, reaching host A's D-Bus through its
# mount namespace's view.
DBUS_SYSTEM_BUS_ADDRESS=unix:path=/proc/$pid_a/root/run/dbus/system_bus_socket \
    nsenter -t "$pid_a" -n -- node --experimental-websocket "$here/two_programs.mjs" drive "$url_a" "$url_b" "$program_b" "/proc/$pid_b/ns/net" "$url_spare" "$program_spare" \
    || failures=$((failures + 1))
# Gone, or dead and waiting for its parent to collect it.
gone() {
    for _ in $(seq 30); do
        [ -e "/proc/$1" ] || return 0
        [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ] && return 0
        sleep 0.1
    done
    return 1
}
gone "$program_a" && fail "program A ended"
gone "$program_b" || fail "program B was not killed"
gone "$program_spare" || fail "program B's spare was not killed"
ss -Htn state established | grep -q '10\.231\.0\.' && fail "the outer namespace holds a connection to the hosts"

echo "$failures failure(s)"
[ "$failures" = 0 ]
