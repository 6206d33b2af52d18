#!/usr/bin/env bash
# Prompters found and driven across a network: two hosts, each in its own
# network, mount and PID namespaces with its own D-Bus and avahi-daemon,
# joined by a veth pair and nothing else (traffic stays between them).
#
# Host A runs two prompters under one name (the network renames the
# second); host B runs a sender that finds both, invites them, and drives
# them; an intruder on B then sends hostile bytes to A, after which the
# sender still drives A; last the sender freezes (its heartbeat stops) and
# is killed, and the prompters must see it not connected within 3 s.
#   two_hosts.sh PEER_NODE      (needs root, unshare and ip; else exit 77)
set -u
node=${1:?usage: two_hosts.sh PEER_NODE}
here=$(cd "$(dirname "$0")" && pwd)

. "$here/needs.sh"
needs_namespaces

work=$(mktemp -d /tmp/cw-two-hosts.XXXXXX)
tag=$$
if_a=cwa$tag if_b=cwb$tag
pids=()
failures=0

cleanup() {
    for host in a b; do [ -p "$work/$host.cmd" ] && echo quit >"$work/$host.cmd" & done
    sleep 0.5
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    ip link del "$if_a" 2>/dev/null
    if [ "$failures" != 0 ]; then
        for f in "$work"/*.out "$work"/*.host "$work"/*.browse; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# Waits (up to $3 s) for a line matching $2 in file $1.
wait_for() {
    local deadline=$((SECONDS + ${3:-10}))
    while [ $SECONDS -lt $deadline ]; do
        grep -qE "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
# Waits (up to $4 s) for $3 lines matching $2 in file $1.
wait_count() {
    local deadline=$((SECONDS + ${4:-10}))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(grep -cE "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
        sleep 0.1
    done
    return 1
}
expect_count() { # file pattern count what [seconds]
    if wait_count "$1" "$2" "$3" "${5:-10}"; then pass "$4"; else fail "$4 ($3 lines matching '$2' expected in $(basename "$1"))"; fi
}
expect() { # file pattern what [seconds]
    if wait_for "$1" "$2" "${4:-10}"; then pass "$3"; else fail "$3 (no line matching '$2' in $(basename "$1"))"; fi
}
send() { echo "$2" >"$work/$1.cmd"; }

# The namespaces; a host's PID 1 (found as unshare's child) names its
# network namespace from outside.
host_pid=
start_host() { # name interface address
    touch "$work/$1.out"
    start_ns_host "$1" "$2" "$3" "$node"
}

ip link add name "$if_a" type veth peer name "$if_b" || skip "cannot make a veth pair"
start_host a "$if_a" 10.231.0.1
ip link set "$if_a" netns "$host_pid"
start_host b "$if_b" 10.231.0.2
ip link set "$if_b" netns "$host_pid"
expect "$work/a.host" ready "host a has its D-Bus and avahi-daemon" 20
expect "$work/b.host" ready "host b has its D-Bus and avahi-daemon" 20
ip link show "$if_a" >/dev/null 2>&1 && fail "the veth pair is still in the outer namespace"

# Two prompters with one name: the network keeps both apart.
send a "run prompter Stage Stage"
expect "$work/a.out" "advertising Cuewright_Stage" "prompters advertise"
send b "run sender Remote"
expect "$work/b.out" "connected to Cuewright_Stage after" "the sender connects to a prompter" 10
expect "$work/a.out" "invitation from Cuewright_Remote to Cuewright_Stage" "the invitation carries the sender's name"
expect_count "$work/b.out" "connected to Cuewright_Stage after" 2 "both prompters of one name connected"
send b browse
wait_for "$work/b.host" browsed 10
# avahi-browse escapes the blank and the hash of "Cuewright_Stage #2".
grep -qF '=;'"$if_b"';IPv4;Cuewright_Stage\032\0352;' "$work/b.browse" && grep -qF '=;'"$if_b"';IPv4;Cuewright_Stage;' "$work/b.browse" \
    && pass "the second name was renamed by the network's rules" || fail "the second name was renamed by the network's rules"
[ "$(grep -c 'name=Cuewright_Stage' "$work/b.browse")" -ge 2 ] && pass "both keep their display name" || fail "both keep their display name"
grep -E "connected to Cuewright_Stage after" "$work/b.out" | head -2 | cut -d' ' -f2- | sed 's/^/figure (both starting together): discovery to /'

for message in start "speed 42.5" stop backtostart; do send b "say $message"; done
expect "$work/a.out" "received start from Cuewright_Remote" "start arrives"
expect "$work/a.out" "received speed 42.500000 from Cuewright_Remote" "speed arrives"
expect "$work/a.out" "received stop from Cuewright_Remote" "stop arrives"
expect "$work/a.out" "received backtostart from Cuewright_Remote" "back to start arrives"
expect_count "$work/a.out" "received backtostart from" 2 "both prompters obey"
for prompter in 1 2; do
    order=$(grep "at prompter $prompter\$" "$work/a.out" | awk '{print $3, $4}' | tr '\n' ',')
    [ "$order" = "start from,speed 42.500000,stop from,backtostart from," ] && pass "prompter $prompter obeys in the order sent" || fail "prompter $prompter order: $order"
done

# Hostile bytes from host B's intruder; each is dropped with a log line.
for case in garbage oversized truncated slow; do send b "intrude Cuewright_Stage $case"; wait_for "$work/b.host" "intruded Cuewright_Stage $case" 15; done
expect "$work/b.out" "intruder garbage closed by the prompter" "garbage instead of a handshake is hung up on"
expect "$work/b.out" "intruder oversized closed by the prompter" "an oversized frame is hung up on"
expect "$work/b.out" "intruder truncated closed by the prompter" "a truncated frame is hung up on"
expect "$work/b.out" "intruder slow closed by the prompter after (2|3)[0-9]{3} ms" "a slow peer is hung up on within 3 s"
expect "$work/a.out" "Dropped peer connection from 10.231.0.2:[0-9]+: oversized frame" "the garbage is logged"
expect "$work/a.out" "oversized frame \(2147483647 bytes announced\)" "the oversized frame is logged"
expect "$work/a.out" "truncated frame" "the truncated frame is logged"
expect "$work/a.out" "too slow" "the slow peer is logged"
send b "say start"
expect_count "$work/a.out" "received start from Cuewright_Remote" 4 "the sender still drives both prompters"
grep -q "not connected" "$work/a.out" && fail "a prompter lost its sender to an intruder"

# The sender freezes: no more heartbeats, no goodbye. Then it is killed.
send b freeze
expect "$work/a.out" "state Cuewright_Remote not connected" "a frozen sender is let go" 5
frozen_at=$(awk '/froze/ {print $1}' "$work/b.host")
lost_at=$(awk '/state Cuewright_Remote not connected/ {print $1; exit}' "$work/a.out")
if [ -n "$frozen_at" ] && [ -n "$lost_at" ]; then
    echo "figure: frozen sender seen not connected after $(awk -v a="$frozen_at" -v b="$lost_at" 'BEGIN {printf "%.2f", b - a}') s"
    awk -v a="$frozen_at" -v b="$lost_at" 'BEGIN {exit !(b - a <= 3.0)}' && pass "within 3 s" || fail "not connected within 3 s"
fi

# The prompters' avahi-daemon restarts: they are published again. A second
# sender then finds them, connects, and is killed outright.
send a restart-avahi
expect "$work/a.out" "lost the Avahi daemon" "the prompters notice their daemon going"
wait_for "$work/a.host" "restarted avahi" 10
republished=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    send a "browse $attempt"
    wait_for "$work/a.host" "browsed $attempt" 10
    [ "$(grep -c '^=.*Cuewright_Stage' "$work/a.browse")" -ge 2 ] && { republished=yes; break; }
    sleep 0.3
done
[ -n "$republished" ] && pass "the new daemon has both prompters again" || fail "the new daemon has both prompters again"
send b "run sender Again"
expect_count "$work/b.out" "connected to Cuewright_Stage after" 4 "a second sender connects to both prompters"
grep -E "connected to Cuewright_Stage after" "$work/b.out" | tail -2 | cut -d' ' -f2- | sed 's/^/figure (prompters published again after a daemon restart): discovery to /'
expect_count "$work/a.out" "state Cuewright_Again connected" 2 "the prompters see it connected"
send b kill
expect_count "$work/a.out" "state Cuewright_Again not connected" 2 "a killed sender is not connected" 5
killed_at=$(awk '/killed/ {print $1}' "$work/b.host")
lost_at=$(awk '/state Cuewright_Again not connected/ {print $1; exit}' "$work/a.out")
if [ -n "$killed_at" ] && [ -n "$lost_at" ]; then
    echo "figure: killed sender seen not connected after $(awk -v a="$killed_at" -v b="$lost_at" 'BEGIN {printf "%.2f", b - a}') s"
    awk -v a="$killed_at" -v b="$lost_at" 'BEGIN {exit !(b - a <= 3.0)}' && pass "within 3 s" || fail "killed sender not connected within 3 s"
fi

# A sender looking on while the prompters' program ends loses them.
send b "run sender Watcher"
expect_count "$work/b.out" "connected to Cuewright_Stage after" 6 "a third sender connects"
send a kill
expect_count "$work/b.out" "lost Cuewright_Stage" 1 "the prompters that went away are lost by the finder" 5
expect_count "$work/b.out" "state Cuewright_Stage not connected" 2 "and their sessions end"
killed_at=$(awk '/killed/ {print $1}' "$work/a.host")
lost_at=$(awk '/lost Cuewright_Stage/ {print $1; exit}' "$work/b.out")
[ -n "$killed_at" ] && [ -n "$lost_at" ] && echo "figure: prompter lost by the finder $(awk -v a="$killed_at" -v b="$lost_at" 'BEGIN {printf "%.2f", b - a}') s after it ended"

echo "$failures failure(s)"
[ "$failures" = 0 ]
