# The gridding benchmark needs the processing library (gdal_grid runs beside it as a program).
if(TARGET bench_gridding AND TARGET bv_processing)
  target_link_libraries(bench_gridding PRIVATE bv_processing)
endif()
