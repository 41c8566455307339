# The online diagnostics feed through the UDP link into the report store and its grid.
add_executable(online_feed_bench ${CMAKE_CURRENT_LIST_DIR}/online_feed_bench.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/qt_bench_main.cpp)
target_link_libraries(online_feed_bench PRIVATE diagnostics link Qt6::Widgets benchmark::benchmark)
