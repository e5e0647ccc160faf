# bench_rtkcorrections frames with the correction relay's framer and drives the staged plug-in.
target_sources(bench_rtkcorrections PRIVATE ${CMAKE_SOURCE_DIR}/plugins/RtkCorrections/RTCMDecoder.cpp
  ${CMAKE_SOURCE_DIR}/plugins/RtkCorrections/RTCMFramer.cpp)
target_include_directories(bench_rtkcorrections PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
add_dependencies(bench_rtkcorrections RtkCorrections)
