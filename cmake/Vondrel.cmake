# Unity builds: the libraries' files are compiled a few at a time as one
# file, so that the toolkit's headers are read once for each batch instead of
# once for each file. The scripts turn it on; a developer editing one file
# may prefer it off.
option(VONDREL_UNITY "Compile the libraries in batches of files" OFF)
set(VONDREL_UNITY_BATCH 8 CACHE STRING "Files in each batch of a unity build")

# vondrel_library(<name> [SEPARATE] DEPS <targets...>)
# Builds the static library vondrel_<name> from every source file of the
# current folder (sub-folders included) and links it to its dependencies.
# SEPARATE: its files are never batched (files that each use the same names,
# such as the provider modules).
function(vondrel_library name)
  cmake_parse_arguments(ARG "SEPARATE" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/vondrel_${name}_stub.cpp)
    # Written only when it differs, so a new configure compiles nothing again.
    file(CONFIGURE OUTPUT ${stub} CONTENT "// empty library\n")
    set(srcs ${stub})
  endif()
  add_library(vondrel_${name} STATIC ${srcs})
  if(VONDREL_UNITY AND NOT ARG_SEPARATE)
    set_target_properties(vondrel_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VONDREL_UNITY_BATCH})
    # The X11 headers define words such as None and Bool as macros; files
    # that read them are compiled alone.
    foreach(src ${srcs})
      if(src MATCHES "\\.cpp$")
        file(STRINGS ${src} x11 REGEX "^#include <(X11|xcb)/")
        if(x11)
          set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endif()
    endforeach()
  endif()
  target_include_directories(vondrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vondrel_${name} PUBLIC ${ARG_DEPS})
endfunction()

# The test programs' own code is compiled with less optimization than the
# programs (the libraries they test keep the build's): it takes far less
# time to compile and runs as the same tests. Empty keeps the build type's.
set(VONDREL_TEST_OPTIMIZE "-O1" CACHE STRING "Optimization of the test programs' own files")

# The headers nearly every test file reads, precompiled once for each test
# folder: parsing them took about half of a test file's compile.
# With clang; g++ spends about as long loading its precompiled header as it
# saves.
set(vondrel_test_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(vondrel_test_pch_default ON)
endif()
option(VONDREL_TEST_PCH "Precompile the test programs' common headers" ${vondrel_test_pch_default})
set(VONDREL_TEST_PCH_HEADERS
  <gtest/gtest.h> <QString> <QStringList> <QByteArray> <QObject> <QFile> <QDir> <QFileInfo> <QUrl>
  <QTimer> <QElapsedTimer> <QTemporaryDir> <QRegularExpression> <QProcess> <QCoreApplication>
  <QApplication> <QWidget> <QLabel> <QComboBox> <QAction> <QTest> <QSignalSpy>
  <memory> <functional> <vector> <map> <string>)

# lld links a test program in a fifth of the time the default linker takes;
# the installed programs keep the default.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" VONDREL_HAVE_LLD)

# What every test program gets beside its own file: the faster linker, and
# moc only for a file that needs it (a test file that comes to declare
# Q_OBJECT, or to include a moc file, takes effect at the next configure:
# `cmake build`).
function(vondrel_test_program exe src)
  if(VONDREL_HAVE_LLD)
    target_link_options(${exe} PRIVATE -fuse-ld=lld)
  endif()
  file(STRINGS ${src} moc_use REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*moc")
  if(NOT moc_use)
    set_target_properties(${exe} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# vondrel_tests(DEPS <targets...> [SHARDS <file>=<count>...])
# One test executable per test_*.cpp file of the current folder, each
# registered with CTest under <folder>.<file>. A file named in SHARDS (its
# name without .cpp) is registered as <count> tests, <folder>.<file>.<i>,
# each running its share of the program's tests (GoogleTest's shards), so
# that a program whose tests wait on real seconds runs beside itself.
function(vondrel_tests)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS;SHARDS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  if(VONDREL_TEST_PCH)
    # The folder's test programs share one precompiled header, made by a
    # target of its own with only what they all have in common.
    set(pch ${folder}_test_pch)
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp CONTENT "// precompiled header holder\n")
    add_library(${pch} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${pch}.cpp)
    target_link_libraries(${pch} PRIVATE ${ARG_DEPS} vondrel_testsupport GTest::gtest)
    target_compile_options(${pch} PRIVATE ${VONDREL_TEST_OPTIMIZE})
    target_precompile_headers(${pch} PRIVATE ${VONDREL_TEST_PCH_HEADERS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Lets ccache hash a file that uses the precompiled header.
      target_compile_options(${pch} PRIVATE -fpch-preprocess)
    endif()
    set_target_properties(${pch} PROPERTIES AUTOMOC OFF)
  endif()
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${folder}_${base})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vondrel_testsupport GTest::gtest)
    target_compile_options(${exe} PRIVATE ${VONDREL_TEST_OPTIMIZE})
    vondrel_test_program(${exe} ${t})
    if(VONDREL_TEST_PCH)
      target_precompile_headers(${exe} REUSE_FROM ${pch})
      # The generated file of moc output needs none of it.
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${exe}_autogen/mocs_compilation.cpp
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${exe} PRIVATE -fpch-preprocess)
      endif()
    endif()
    set(environment "QT_QPA_PLATFORM=offscreen;VONDREL_NO_SERVICE_START=1;VONDREL_BUILD_DIR=${PROJECT_BINARY_DIR};VONDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    set(shards 0)
    foreach(entry ${ARG_SHARDS})
      if(entry MATCHES "^${base}=([0-9]+)$")
        set(shards ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(shards GREATER 1)
      math(EXPR last "${shards} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${folder}.${base}.${i} COMMAND ${exe})
        set_tests_properties(${folder}.${base}.${i} PROPERTIES
          TIMEOUT 600
          ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
      endforeach()
    else()
      add_test(NAME ${folder}.${base} COMMAND ${exe})
      set_tests_properties(${folder}.${base} PROPERTIES TIMEOUT 600 ENVIRONMENT "${environment}")
    endif()
  endforeach()
endfunction()

# What the installed programs are linked with beyond their libraries.
# vondrel_program(<target> [ORDER <file>])
# ORDER: a file of function names (as the compiler names them, one a line)
# that the program runs in its steady work; the link puts their code first,
# together, ahead of the rest of the program's code, so the work of every
# second touches few pages of it: when the system reclaims the file pages
# that only the start used, the ticks do not bring them back. The file is
# made by bench/steady_functions.sh; a name no longer found costs nothing.
function(vondrel_program target)
  cmake_parse_arguments(ARG "" "ORDER" "" ${ARGN})
  # Only the shared libraries the program calls are loaded: the libraries it
  # is linked with name more than each program uses (the traffic service
  # needs none of the desktop's: Qt's GUI and D-Bus modules, X11, OpenGL).
  # Every library loaded costs its start-up relocations and keeps their pages
  # mapped for as long as the program runs.
  target_link_options(${target} PRIVATE LINKER:--as-needed)
  if(VONDREL_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
  if(ARG_ORDER AND VONDREL_ORDER_FUNCTIONS)
    # A script that adds one output section ahead of the text to the
    # linker's own layout.
    file(STRINGS ${ARG_ORDER} names REGEX "^[A-Za-z_][A-Za-z0-9_.$]*$")
    list(TRANSFORM names PREPEND "    *(.text.")
    list(TRANSFORM names APPEND ")")
    list(JOIN names "\n" lines)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_steady.ld)
    file(CONFIGURE OUTPUT ${script} CONTENT
         "SECTIONS\n{\n  .text.steady :\n  {\n${lines}\n  }\n}\nINSERT BEFORE .text;\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_ORDER})
    target_link_options(${target} PRIVATE -Wl,-T,${script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
