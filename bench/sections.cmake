# The cross-section benchmark needs the processing library.
if(TARGET bench_sections AND TARGET bv_processing)
  target_link_libraries(bench_sections PRIVATE bv_processing)
endif()
