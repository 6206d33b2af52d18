# Sourced by the namespace tests. needs_namespaces leaves the test as
# skipped (exit 77, with the reason) unless it runs as root on a machine
# that can make network namespaces and has every tool named; start_ns_host
# starts one host in namespaces of its own.
#   needs_namespaces TOOL...
skip() { echo "SKIP: $*"; exit 77; }

needs_namespaces() {
    [ "$(id -u)" = 0 ] || skip "not root"
    local tool
    for tool in unshare ip dbus-daemon avahi-daemon avahi-browse "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is missing"
    done
    unshare --net true 2>/dev/null || skip "cannot make network namespaces here"
}

# A host in its own network, mount and PID namespaces (ns_host.sh), taking
# commands from $work/NAME.cmd; sets host_pid to the host's first process.
# Uses the caller's $work, $here, pids and fail.
#   start_ns_host NAME INTERFACE ADDRESS PROGRAM
start_ns_host() {
    mkfifo "$work/$1.cmd"
    touch "$work/$1.host"
    unshare --net --mount --pid --fork --mount-proc --propagation private \
        bash "$here/ns_host.sh" "$1" "$2" "$3" "$work" "$4" >>"$work/$1.host" 2>&1 &
    local unshare_pid=$!
    pids+=("$unshare_pid")
    host_pid=
    for _ in $(seq 50); do
        host_pid=$(cat /proc/"$unshare_pid"/task/*/children 2>/dev/null | awk '{print $1}')
        [ -n "$host_pid" ] && break
        sleep 0.1
    done
    [ -n "$host_pid" ] || { fail "host $1 did not start"; exit 1; }
}
