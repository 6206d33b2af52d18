# Sourced by the namespace tests: leaves the test as skipped (exit 77, with
# the reason) unless it runs as root on a machine that can make network
# namespaces and has every tool named.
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
