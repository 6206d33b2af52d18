# A watch command from an HTTP request to the prompter's action, in a live
# device. Included from bench/CMakeLists.txt.
cw_add_bench(watch_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/watch_bench.cpp
    LIBS cw_web cw_sim_driver
)
