# Helpers shared by every folder of the build.
#
# Sources are collected by folder so that a new class only needs its two files:
#   bv_add_library(NAME bv_foundation DIR ${CMAKE_CURRENT_SOURCE_DIR} [SHARED|STATIC] LIBS ...)
#   bv_add_test(NAME test_foundation DIR ... LIBS ... [GUI])

set(BV_QT_PCH <QString> <QByteArray> <QList> <QMap> <QHash> <QFile> <QDir> <QFileInfo>
    <vector> <string> <memory> <mutex> <functional> <cstdint> <cmath>)

function(bv_add_library)
  cmake_parse_arguments(A "SHARED;STATIC" "NAME;DIR" "LIBS;PCH" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  if(A_STATIC)
    add_library(${A_NAME} STATIC ${_src})
  else()
    add_library(${A_NAME} SHARED ${_src})
  endif()
  # Includes are rooted at src/ ("geodesy/Projection.h") and, for plug-ins, at plugins/.
  target_include_directories(${A_NAME} PUBLIC ${A_DIR} ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/plugins)
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  set_target_properties(${A_NAME} PROPERTIES
    BUILD_RPATH "\$ORIGIN" INSTALL_RPATH "\$ORIGIN"
    CXX_VISIBILITY_PRESET default)
  target_precompile_headers(${A_NAME} PRIVATE ${BV_QT_PCH})
endfunction()

# An executable staged in the program root (or a sub-folder of it).
function(bv_add_program)
  cmake_parse_arguments(A "" "NAME;DIR;SUBDIR" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  add_executable(${A_NAME} ${_src})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
  if(A_SUBDIR)
    set_target_properties(${A_NAME} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${BV_STAGE_DIR}/${A_SUBDIR}
      BUILD_RPATH "\$ORIGIN/../lib" INSTALL_RPATH "\$ORIGIN/../lib")
  else()
    set_target_properties(${A_NAME} PROPERTIES
      BUILD_RPATH "\$ORIGIN/lib" INSTALL_RPATH "\$ORIGIN/lib")
  endif()
endfunction()

# A plug-in shared object in the program root's Plugins folder, named as the deliverable.
# The plug-in framework is linked in whole; LIBS names what else the plug-in needs (never the
# framework itself).
function(bv_add_plugin)
  cmake_parse_arguments(A "" "NAME;DIR;OUTDIR" "LIBS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  add_library(${A_NAME} MODULE ${_src} ${A_SOURCES})
  # The framework goes in whole so that its exported functions are part of every plug-in.
  target_link_libraries(${A_NAME} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,bv_pluginframework>" ${A_LIBS})
  set(_out ${BV_STAGE_DIR}/Plugins)
  set(_rpath "\$ORIGIN/../lib")
  if(A_OUTDIR)
    set(_out ${A_OUTDIR})
    set(_rpath "\$ORIGIN/../lib;${BV_STAGE_DIR}/lib")
  endif()
  set_target_properties(${A_NAME} PROPERTIES
    PREFIX "" OUTPUT_NAME ${A_NAME}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${_out}
    BUILD_RPATH "${_rpath}" INSTALL_RPATH "\$ORIGIN/../lib")
endfunction()

# One GoogleTest executable per source folder. GUI selects the widget-capable test main.
function(bv_add_test)
  cmake_parse_arguments(A "GUI" "NAME;DIR" "LIBS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  add_executable(${A_NAME} ${_src} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${A_NAME} PRIVATE bv_testmain_gui)
  else()
    target_link_libraries(${A_NAME} PRIVATE bv_testmain)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${A_NAME} PRIVATE
    BV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BV_STAGE_DIR="${BV_STAGE_DIR}"
    BV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    BV_SHARED_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata")
  set_target_properties(${A_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${BV_STAGE_DIR}/lib")
  target_precompile_headers(${A_NAME} PRIVATE <gtest/gtest.h> ${BV_QT_PCH})
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_NUMERIC=C"
    DISCOVERY_TIMEOUT 60)
endfunction()
