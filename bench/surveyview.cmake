# The survey view benchmark needs the map's window library.
if(TARGET bench_surveyview AND TARGET bv_map_ui)
  target_link_libraries(bench_surveyview PRIVATE bv_map_ui)
endif()
if(TARGET bench_chartframe AND TARGET bv_map_ui)
  target_link_libraries(bench_chartframe PRIVATE bv_map_ui)
endif()
