# The coordinate system selection benchmark needs the geodesy dialogs.
if(TARGET bench_coordsys AND TARGET bv_geodesy_ui)
  target_link_libraries(bench_coordsys PRIVATE bv_geodesy_ui)
  add_dependencies(bench_coordsys geodb_data)
endif()
