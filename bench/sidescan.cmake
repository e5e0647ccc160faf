# The side-scan mosaic benchmark needs the processing library.
if(TARGET bench_sidescan AND TARGET bv_processing)
  target_link_libraries(bench_sidescan PRIVATE bv_processing)
endif()
