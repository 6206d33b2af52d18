# Takes and previews through GStreamer. Included from bench/CMakeLists.txt.
find_package(nlohmann_json 3 REQUIRED)
cw_add_bench(media_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/media_bench.cpp
    LIBS cw_platform_linux_gst PkgConfig::GSTREAMER nlohmann_json::nlohmann_json
)
