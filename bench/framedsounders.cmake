# The binary sounder framers live in the sounder plug-ins' static library.
if(TARGET bench_framedsounders)
  target_link_libraries(bench_framedsounders PRIVATE bv_sounder)
endif()
