# The TAB-separated text benchmark needs the ASCII import of the exchange library and the raw-data
# ASCII import of the formats library.
if(TARGET bench_tabseparated AND TARGET bv_exchange AND TARGET bv_formats)
  target_link_libraries(bench_tabseparated PRIVATE bv_exchange bv_formats bv_processing)
endif()
