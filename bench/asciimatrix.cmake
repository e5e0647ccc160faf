# The lattice matrix benchmark needs the processing library (gdal_translate runs beside it as a program).
if(TARGET bench_asciimatrix AND TARGET bv_processing)
  target_link_libraries(bench_asciimatrix PRIVATE bv_processing)
endif()
