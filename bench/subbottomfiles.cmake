# The sub-bottom and side-scan reader benchmark needs the survey file formats library.
if(TARGET bench_subbottomfiles AND TARGET bv_formats)
  target_link_libraries(bench_subbottomfiles PRIVATE bv_formats)
endif()
