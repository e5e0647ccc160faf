# bench_mavlink times the MAVLink framing library.
target_link_libraries(bench_mavlink PRIVATE bv_mavlink)
target_include_directories(bench_mavlink PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
