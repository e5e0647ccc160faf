# The dredging decoders live in the line sensor plug-ins' static library.
if(TARGET bench_dredging)
  target_link_libraries(bench_dredging PRIVATE bv_linesensor)
endif()
