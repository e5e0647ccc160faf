# The echogram benchmark drives the live pane and the echogram window.
if(TARGET bench_echogram AND TARGET bv_echogram_ui)
  target_link_libraries(bench_echogram PRIVATE bv_echogram_ui)
endif()
