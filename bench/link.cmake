# Throughput of the link's stream decoders.
add_app_benchmark(link_decoders_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/link_decoders_bench.cpp
  LIBS link)
