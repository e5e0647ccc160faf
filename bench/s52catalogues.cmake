# The presentation library catalogues: their library and the staged catalogue files.
if(TARGET bench_s52catalogues AND TARGET bv_enc)
  target_link_libraries(bench_s52catalogues PRIVATE bv_enc)
  add_dependencies(bench_s52catalogues preslib_data)
endif()
