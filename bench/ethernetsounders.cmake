# The Ethernet sounder datagram decoders live in the sounder framework library.
if(TARGET bench_ethernetsounders AND TARGET bv_sounder)
  target_link_libraries(bench_ethernetsounders PRIVATE bv_sounder)
  target_include_directories(bench_ethernetsounders PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
endif()
