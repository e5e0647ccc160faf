# The project explorer benchmark needs the foundation's window library (through the shell).
if(TARGET bench_explorer AND TARGET bv_foundation_ui)
  target_link_libraries(bench_explorer PRIVATE bv_foundation_ui)
endif()
