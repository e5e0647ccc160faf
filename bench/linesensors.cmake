# The line sensor decoders live in the line sensor plug-ins' static library.
if(TARGET bench_linesensors)
  target_link_libraries(bench_linesensors PRIVATE bv_linesensor)
endif()
