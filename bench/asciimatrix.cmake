# The lattice matrix benchmark needs the processing library and the ASCII import of the exchange
# library (gdal_translate runs beside it as a program).
if(TARGET bench_asciimatrix AND TARGET bv_exchange)
  target_link_libraries(bench_asciimatrix PRIVATE bv_exchange bv_processing)
elseif(TARGET bench_asciimatrix AND TARGET bv_processing)
  target_link_libraries(bench_asciimatrix PRIVATE bv_processing)
endif()
