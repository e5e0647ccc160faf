# The graph benchmark draws the line graph of the echogram windows library.
if(TARGET bench_graph AND TARGET bv_echogram_ui)
  target_link_libraries(bench_graph PRIVATE bv_echogram_ui)
endif()
