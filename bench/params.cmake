add_app_benchmark(datafile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/datafile_bench.cpp LIBS params)
