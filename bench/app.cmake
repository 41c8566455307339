# Start-up to the first shown main window, beside a bare Qt main window with an MDI area: as
# whole processes (the three children below, started by the benchmark) and inside one process.
add_executable(startup_child_program ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
target_link_libraries(startup_child_program PRIVATE app_ui)
add_executable(startup_child_bare ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
target_compile_definitions(startup_child_bare PRIVATE STARTUP_CHILD_BARE)
target_link_libraries(startup_child_bare PRIVATE Qt6::Widgets)
add_executable(startup_child_chrome ${CMAKE_CURRENT_LIST_DIR}/startup_child.cpp)
target_compile_definitions(startup_child_chrome PRIVATE STARTUP_CHILD_CHROME)
target_link_libraries(startup_child_chrome PRIVATE Qt6::Widgets)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
target_link_libraries(startup_bench PRIVATE app_ui benchmark::benchmark)
add_dependencies(startup_bench startup_child_program startup_child_bare startup_child_chrome)
