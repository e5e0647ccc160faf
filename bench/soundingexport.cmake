# The sounding export benchmark needs the processing library.
if(TARGET bench_soundingexport AND TARGET bv_processing)
  target_link_libraries(bench_soundingexport PRIVATE bv_processing)
endif()
