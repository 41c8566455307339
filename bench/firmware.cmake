# Cutting a firmware image into sectors and building its write frames.
add_app_benchmark(firmware_frames_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_frames_bench.cpp
  LIBS firmware)

# A whole firmware load through the programming window and the link, against the simulated
# bootloader on a pseudo-terminal behind a 38400-baud line. It runs under the shared Qt benchmark main.
add_executable(firmware_load_bench ${CMAKE_CURRENT_LIST_DIR}/firmware_load_bench.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
target_include_directories(firmware_load_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/firmware)
target_link_libraries(firmware_load_bench PRIVATE firmware_ui link_ui test_support benchmark::benchmark)
