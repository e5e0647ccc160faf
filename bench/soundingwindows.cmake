# The sounding windows benchmark needs the processing window library.
if(TARGET bench_soundingwindows AND TARGET bv_processing_ui)
  target_link_libraries(bench_soundingwindows PRIVATE bv_processing_ui)
endif()
