# vondrel_library(<name> DEPS <targets...>)
# Builds the static library vondrel_<name> from every source file of the
# current folder (sub-folders included) and links it to its dependencies.
function(vondrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  target_include_directories(vondrel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vondrel_${name} PUBLIC ${ARG_DEPS})
endfunction()

# The test programs' own code is compiled with less optimization than the
# programs (the libraries they test keep the build's): it takes far less
# time to compile and runs as the same tests. Empty keeps the build type's.
set(VONDREL_TEST_OPTIMIZE "-O1" CACHE STRING "Optimization of the test programs' own files")

# vondrel_tests(DEPS <targets...>)
# One test executable per test_*.cpp file of the current folder, each
# registered with CTest under <folder>.<file>.
function(vondrel_tests)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(t ${tests})
    get_filename_component(base ${t} NAME_WE)
    set(exe ${folder}_${base})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${ARG_DEPS} vondrel_testsupport GTest::gtest)
    target_compile_options(${exe} PRIVATE ${VONDREL_TEST_OPTIMIZE})
    add_test(NAME ${folder}.${base} COMMAND ${exe})
    set_tests_properties(${folder}.${base} PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VONDREL_NO_SERVICE_START=1;VONDREL_BUILD_DIR=${PROJECT_BINARY_DIR};VONDREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()

# What the installed programs are linked with beyond their libraries.
function(vondrel_program target)
  if(VONDREL_PACKED_RELOCATIONS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
