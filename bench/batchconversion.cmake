# The batch conversion benchmark needs the coordinate calculator's library.
if(TARGET bench_batchconversion AND TARGET bv_positiondesk)
  target_link_libraries(bench_batchconversion PRIVATE bv_positiondesk)
  add_dependencies(bench_batchconversion geodb_data)
endif()
