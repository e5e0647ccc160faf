# The echosounder line decoders live in the sounder plug-ins' static library.
if(TARGET bench_sounders)
  target_link_libraries(bench_sounders PRIVATE bv_sounder)
endif()
