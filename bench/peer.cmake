# The peer remote on loopback: command latency and discovery to connected.
# Included from bench/CMakeLists.txt.
cw_add_bench(peer_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/peer_bench.cpp
    LIBS cw_platform_linux_peer cw_remote cw_foundation
)
