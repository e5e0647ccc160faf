# The raw data import benchmark needs the formats library.
if(TARGET bench_rawimport AND TARGET bv_formats)
  target_link_libraries(bench_rawimport PRIVATE bv_formats)
endif()
