# Cutting a firmware image into sectors and building its write frames.
if(TARGET firmware)
  add_app_benchmark(firmware_frames_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/firmware_frames_bench.cpp
    LIBS firmware)
endif()
