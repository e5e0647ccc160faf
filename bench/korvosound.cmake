# The Korvosound data stream decoder lives in the sounder family's static library.
if(TARGET bench_korvosound)
  target_link_libraries(bench_korvosound PRIVATE bv_korvosound bv_sounder)
endif()
