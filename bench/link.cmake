# Throughput of the link's stream decoders.
add_app_benchmark(link_decoders_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_decoders_bench.cpp
  LIBS link)

# The processor time a drain takes on the system clock (the link's waits sleep between looks).
add_executable(link_drain_bench ${CMAKE_CURRENT_LIST_DIR}/link_drain_bench.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
target_link_libraries(link_drain_bench PRIVATE link test_support benchmark::benchmark)
