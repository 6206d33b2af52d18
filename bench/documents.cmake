# Document text extraction benchmarks. Included from bench/CMakeLists.txt;
# needs cw_documents and cw_documents_testkit (tests/documents), which builds
# the input documents in memory.
cw_add_bench(documents_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/documents_bench.cpp
    LIBS cw_documents cw_documents_testkit
)

# The command-line reader bench/documents_fidelity.py measures.
add_executable(documents_extract ${CMAKE_CURRENT_LIST_DIR}/documents_extract.cpp)
target_link_libraries(documents_extract PRIVATE cw_documents)
