add_app_benchmark(crc32_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/crc32_bench.cpp LIBS foundation)
