# The sounder recording readers are in the formats library.
if(TARGET bench_sounderlogs AND TARGET bv_formats)
  target_link_libraries(bench_sounderlogs PRIVATE bv_formats)
endif()
