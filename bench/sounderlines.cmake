# The multi-record sounder line formats live in the sounder plug-ins' static library.
if(TARGET bench_sounderlines)
  target_link_libraries(bench_sounderlines PRIVATE bv_sounder)
endif()
