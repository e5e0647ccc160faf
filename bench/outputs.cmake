# bench_outputs builds sentences and lines with the output plug-ins' builders.
target_sources(bench_outputs PRIVATE ${CMAKE_SOURCE_DIR}/plugins/SentenceOutput/NMEAEncoder.cpp
  ${CMAKE_SOURCE_DIR}/plugins/AsciiOutput/AsciiFormatter.cpp)
target_include_directories(bench_outputs PRIVATE ${CMAKE_SOURCE_DIR}/plugins)
