# Synthesizer words: SA7025 and SA7026 encode plus decode per channel.
add_app_benchmark(synth_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/synth_bench.cpp LIBS radio)
