# The matrix file benchmark writes and reads through the processing library.
if(TARGET bench_matrixfile AND TARGET bv_processing)
  target_link_libraries(bench_matrixfile PRIVATE bv_processing)
endif()
