# bench_ais decodes with the AIS receiver plug-in's sentence decoder.
target_sources(bench_ais PRIVATE ${CMAKE_SOURCE_DIR}/plugins/VesselTraffic/AisDecoder.cpp)
target_include_directories(bench_ais PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
target_link_libraries(bench_ais PRIVATE bv_platform Qt6::Gui)
