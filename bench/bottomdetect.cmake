# The bottom picking benchmark runs the detector of the echogram library.
if(TARGET bench_bottomdetect AND TARGET bv_echogram)
  target_link_libraries(bench_bottomdetect PRIVATE bv_echogram)
endif()
