# Helpers shared by every folder of the build.
#
# Sources are collected by folder so that a new class only needs its two files:
#   bv_add_library(NAME bv_foundation DIR ${CMAKE_CURRENT_SOURCE_DIR} [SHARED|STATIC] LIBS ...)
#   bv_add_test(NAME test_foundation DIR ... LIBS ... [GUI])

# Precompiled headers: one per kind of target, built once by a small donor target and reused by
# every target of that kind. GCC takes a precompiled header only from a compilation with the same
# code generation flags (position independence, visibility, optimisation), so each kind's flags
# are set in one place, bv_target_kind(), for the donor and for its users alike, and a header
# that does not fit is an error instead of a silent full parse. The kinds:
#   library  shared libraries: position independent, default visibility, -O2 -g
#   plugin   plug-in code (the static framework and the plug-in modules): hidden visibility
#   program  executables: benchmarks, build tools, companion programs, the main program
#   test     test executables and the test main: less optimisation (-Og -g) for a faster build
set(BV_PCH_HEADERS <QString> <QByteArray> <QList> <QMap> <QHash> <QFile> <QDir> <QFileInfo>
    <vector> <string> <memory> <mutex> <functional> <cstdint> <cmath>)
set(BV_TEST_PCH_HEADERS <gtest/gtest.h> ${BV_PCH_HEADERS})
# Targets that show windows (UI libraries, plug-ins with dialogs, widget tests) take a second
# header of each kind with the widget classes most of their files include.
set(BV_UI_PCH_HEADERS <QWidget> <QDialog> <QPainter> <QImage> <QLabel> <QPushButton> <QLineEdit>
    <QComboBox> <QCheckBox> <QTreeWidget> <QTableWidget> <QMessageBox> <QBoxLayout> <QGridLayout>
    <QMainWindow> <QMenu> <QAction> <QTimer>)
# Tests compile with less optimisation than the code they test; -g is kept.
set(BV_TEST_OPTIMISATION -Og)

function(bv_target_kind TARGET KIND)
  if(KIND STREQUAL "library")
    set_target_properties(${TARGET} PROPERTIES POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET default)
  elseif(KIND STREQUAL "plugin")
    set_target_properties(${TARGET} PROPERTIES POSITION_INDEPENDENT_CODE ON
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  elseif(KIND STREQUAL "program")
  elseif(KIND STREQUAL "test")
    target_compile_options(${TARGET} PRIVATE ${BV_TEST_OPTIMISATION})
  else()
    message(FATAL_ERROR "bv_target_kind: unknown kind '${KIND}' for ${TARGET}")
  endif()
  # Qt's interface adds -fPIC to every user, executables included; say so for all kinds so that
  # the flags agree whatever order they come in.
  target_compile_options(${TARGET} PRIVATE -fPIC -Werror=invalid-pch)
endfunction()

# Gives TARGET the precompiled header of its kind, creating the kind's donor on first use. UI
# picks the kind's header with the widget classes.
function(bv_use_pch TARGET KIND)
  cmake_parse_arguments(P "UI" "" "" ${ARGN})
  set(_donor bv_pch_${KIND})
  set(_qt Qt6::Core)
  set(_headers ${BV_PCH_HEADERS})
  if(KIND STREQUAL "test")
    set(_headers ${BV_TEST_PCH_HEADERS})
  endif()
  if(P_UI)
    set(_donor bv_pch_${KIND}_ui)
    set(_qt Qt6::Widgets)
    list(APPEND _headers ${BV_UI_PCH_HEADERS})
  endif()
  if(NOT TARGET ${_donor})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/${_donor}.cpp
         CONTENT "// Donor of the precompiled header for @_donor@ targets.\n" @ONLY)
    add_library(${_donor} OBJECT ${CMAKE_BINARY_DIR}/pch/${_donor}.cpp)
    set_target_properties(${_donor} PROPERTIES AUTOMOC OFF AUTORCC OFF UNITY_BUILD OFF)
    target_link_libraries(${_donor} PRIVATE ${_qt})
    if(KIND STREQUAL "test")
      target_link_libraries(${_donor} PRIVATE GTest::gtest)
    endif()
    target_precompile_headers(${_donor} PRIVATE ${_headers})
    bv_target_kind(${_donor} ${KIND})
  endif()
  bv_target_kind(${TARGET} ${KIND})
  target_precompile_headers(${TARGET} REUSE_FROM ${_donor})
endfunction()

# Sets VAR to UI when the listed libraries include Qt Widgets, else to nothing.
function(bv_ui_flag VAR)
  set(_ui)
  if("Qt6::Widgets" IN_LIST ARGN)
    set(_ui UI)
  endif()
  set(${VAR} ${_ui} PARENT_SCOPE)
endfunction()

function(bv_add_library)
  cmake_parse_arguments(A "SHARED;STATIC" "NAME;DIR" "LIBS;PCH;SUBDIRS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  # A library split into feature folders names them; their files are part of it.
  foreach(_sub ${A_SUBDIRS})
    file(GLOB _sub_src CONFIGURE_DEPENDS ${A_DIR}/${_sub}/*.cpp ${A_DIR}/${_sub}/*.h)
    list(APPEND _src ${_sub_src})
  endforeach()
  if(A_STATIC)
    # Plug-in code is linked from archives, which take only the files a plug-in uses: a batch
    # would pull a whole group of files (and all they call) into every user.
    add_library(${A_NAME} STATIC ${_src})
    set_target_properties(${A_NAME} PROPERTIES UNITY_BUILD OFF)
  else()
    add_library(${A_NAME} SHARED ${_src})
  endif()
  # Includes are rooted at src/ ("geodesy/Projection.h") and, for plug-ins, at plugins/
  # ("framework/PluginApp.h"); a folder's own headers are not on the path of its users.
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/plugins)
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  set_target_properties(${A_NAME} PROPERTIES BUILD_RPATH "\$ORIGIN" INSTALL_RPATH "\$ORIGIN")
  # Static libraries are plug-in code (the framework and its window helpers), compiled into the
  # plug-ins with their hidden visibility.
  bv_ui_flag(_ui ${A_LIBS})
  if(A_STATIC)
    bv_use_pch(${A_NAME} plugin ${_ui})
  else()
    bv_use_pch(${A_NAME} library ${_ui})
  endif()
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
  bv_ui_flag(_ui ${A_LIBS})
  bv_use_pch(${A_NAME} program ${_ui})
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
    LIBRARY_OUTPUT_DIRECTORY ${_out}
    BUILD_RPATH "${_rpath}" INSTALL_RPATH "\$ORIGIN/../lib")
  bv_ui_flag(_ui ${A_LIBS})
  bv_use_pch(${A_NAME} plugin ${_ui})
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
  # Files listed in tests/unity-separate.txt are compiled alone.
  file(STRINGS ${CMAKE_SOURCE_DIR}/tests/unity-separate.txt _separate REGEX "^[^#]")
  foreach(_f ${_src} ${A_SOURCES})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_f})
    if(_rel IN_LIST _separate)
      set_source_files_properties(${_f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unity-separate.txt)
  set_target_properties(${A_NAME} PROPERTIES
    UNITY_BUILD ${BV_UNITY_TESTS}
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${BV_STAGE_DIR}/lib")
  if(A_GUI)
    bv_use_pch(${A_NAME} test UI)
  else()
    bv_use_pch(${A_NAME} test)
  endif()
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_NUMERIC=C"
    DISCOVERY_TIMEOUT 60)
endfunction()

# A test executable's chosen tests once more under valgrind's memcheck: a read or write of freed
# or unowned memory, a jump on an uninitialised value or a definite leak fails the entry (reports
# inside Qt's own drawing are suppressed by tests/support/valgrind-qt.supp). Without
# valgrind the entry fails when peers are required (BV_REQUIRE_PEERS=1) and is skipped otherwise.
#   bv_add_memcheck(NAME <ctest name> TARGET <test executable> FILTER <gtest filter> [TIMEOUT <s>])
#   bv_add_memcheck(NAME <ctest name> SCRIPT <bash script> [ARGS ...] [TIMEOUT <s>])
# A script gets the valgrind command line in BV_MEMCHECK (empty arguments when missing).
function(bv_add_memcheck)
  cmake_parse_arguments(A "" "NAME;TARGET;FILTER;SCRIPT;TIMEOUT" "ARGS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  find_program(VALGRIND_PROGRAM valgrind)
  if(NOT VALGRIND_PROGRAM)
    add_test(NAME ${A_NAME}
      COMMAND sh -c "echo 'peer program valgrind is missing (install it with scripts/install-deps.sh)'; \
if [ \"$BV_REQUIRE_PEERS\" = 1 ]; then exit 1; fi; exit 77")
    set_tests_properties(${A_NAME} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(_memcheck ${VALGRIND_PROGRAM} --error-exitcode=1 --fair-sched=yes --leak-check=full
                --errors-for-leak-kinds=definite --show-leak-kinds=definite
                --suppressions=${CMAKE_SOURCE_DIR}/tests/support/valgrind-qt.supp)
  # Regular expressions are matched without their just-in-time compiled code, which the checker
  # cannot follow (it reports the compiled code's reads as errors of unknown origin).
  if(A_SCRIPT)
    list(JOIN _memcheck " " _line)
    add_test(NAME ${A_NAME} COMMAND bash ${A_SCRIPT} ${A_ARGS})
    set_tests_properties(${A_NAME} PROPERTIES
      ENVIRONMENT "LC_NUMERIC=C;QT_ENABLE_REGEXP_JIT=0;BV_MEMCHECK=${_line}" TIMEOUT ${A_TIMEOUT})
  else()
    add_test(NAME ${A_NAME} COMMAND ${_memcheck} $<TARGET_FILE:${A_TARGET}> --gtest_filter=${A_FILTER})
    set_tests_properties(${A_NAME} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_NUMERIC=C;QT_ENABLE_REGEXP_JIT=0" TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()
