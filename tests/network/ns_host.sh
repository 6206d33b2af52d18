#!/usr/bin/env bash
# One host of the two-host test, run as PID 1 of fresh network, mount and
# PID namespaces (two_hosts.sh starts it under unshare). It gives itself a
# private /run, waits for its end of the veth pair, starts its own D-Bus
# system bus and avahi-daemon, then obeys one command per line from its
# command pipe. When it exits, everything it started goes with it.
#   ns_host.sh NAME INTERFACE ADDRESS WORKDIR PEER_NODE
set -u
name=$1 interface=$2 address=$3 work=$4 node=$5
log() { echo "$(date +%s.%N | cut -c1-14) $*" >>"$work/$name.host"; }

mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
chown avahi:avahi /run/avahi-daemon 2>/dev/null || true
ip link set lo up
for _ in $(seq 100); do ip link show "$interface" >/dev/null 2>&1 && break; sleep 0.1; done
ip addr add "$address/24" dev "$interface"
ip link set "$interface" up

dbus-daemon --system --fork --nopidfile
cat >"$work/avahi-$name.conf" <<CONF
[server]
host-name=cw-$name
use-ipv4=yes
use-ipv6=no
allow-interfaces=$interface
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF
avahi-daemon -f "$work/avahi-$name.conf" --no-rlimits --no-chroot -D
for _ in $(seq 100); do avahi-daemon -c 2>/dev/null && break; sleep 0.1; done
log "ready"

# Both pipes stay open for reading and writing, so no line written to
# them is lost between two reads and no read ever sees an end.
mkfifo "$work/$name.in"
node_pid=
exec 3<>"$work/$name.in" 4<>"$work/$name.cmd"
while read -r command rest <&4; do
    case $command in
    run)
        # A new program has the sender's pipe to itself.
        [ -n "$node_pid" ] && kill -KILL "$node_pid" 2>/dev/null
        # shellcheck disable=SC2086
        "$node" $rest <&3 >>"$work/$name.out" 2>&1 &
        node_pid=$!
        log "started $rest" ;;
    say) echo "$rest" >&3 ;;
    intrude)
        # shellcheck disable=SC2086
        "$node" intruder $rest >>"$work/$name.out" 2>&1
        log "intruded $rest" ;;
    freeze) kill -STOP "$node_pid"; log "froze" ;;
    kill) kill -KILL "$node_pid"; log "killed" ;;
    restart-avahi)
        avahi-daemon -k
        for _ in $(seq 50); do avahi-daemon -c 2>/dev/null || break; sleep 0.1; done
        avahi-daemon -f "$work/avahi-$name.conf" --no-rlimits --no-chroot -D
        log "restarted avahi" ;;
    browse) avahi-browse -rpt _cuewrightremote._tcp >"$work/$name.browse" 2>&1; log "browsed $rest" ;;
    quit) log "quit"; exit 0 ;;
    esac
done
