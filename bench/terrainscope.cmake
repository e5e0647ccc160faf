# bench_terrainscope builds and draws matrix surfaces with the matrix viewer's library.
find_package(Qt6 REQUIRED COMPONENTS OpenGL OpenGLWidgets)
target_link_libraries(bench_terrainscope PRIVATE bv_terrainscope Qt6::OpenGLWidgets Qt6::Test)
