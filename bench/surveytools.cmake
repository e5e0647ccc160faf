# The survey view's mouse tools benchmark needs the map window library.
if(TARGET bench_surveytools AND TARGET bv_map_ui)
  target_link_libraries(bench_surveytools PRIVATE bv_map_ui)
endif()
