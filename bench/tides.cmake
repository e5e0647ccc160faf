# The tide benchmark needs the processing library.
if(TARGET bench_tides AND TARGET bv_processing)
  target_link_libraries(bench_tides PRIVATE bv_processing)
endif()
