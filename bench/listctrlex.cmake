# The report list benchmark needs the foundation's window library.
if(TARGET bench_listctrlex AND TARGET bv_foundation_ui)
  target_link_libraries(bench_listctrlex PRIVATE bv_foundation_ui)
endif()
