# The XTF, SEG-Y and SES readers are in the formats library.
if(TARGET bench_subbottomfiles AND TARGET bv_formats)
  target_link_libraries(bench_subbottomfiles PRIVATE bv_formats)
endif()
