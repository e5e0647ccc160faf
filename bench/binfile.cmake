# The BIN file benchmark reads echo records through the echogram library.
if(TARGET bench_binfile AND TARGET bv_echogram)
  target_link_libraries(bench_binfile PRIVATE bv_echogram)
endif()
