# The online diagnostics feed through the UDP link into the report store and its grid.
add_executable(online_feed_bench ${CMAKE_CURRENT_LIST_DIR}/online_feed_bench.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
target_link_libraries(online_feed_bench PRIVATE diagnostics link Qt6::Widgets benchmark::benchmark)

# The online diagnostics window shown and monitoring a pseudo-terminal that a station thread
# feeds with binary reports at 30 and 300 a second: its share of a core and the reports shown.
add_executable(online_window_bench ${CMAKE_CURRENT_LIST_DIR}/online_window_bench.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
target_link_libraries(online_window_bench PRIVATE diagnostics_ui test_support benchmark::benchmark)
