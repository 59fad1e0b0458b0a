# The header check: every header under src/ compiles on its own. A header
# that needs another it does not include compiles wherever a file happens to
# include that other one first, and a batch of the unity build hides it
# further; here each header is the only line of a source file of its own,
# compiled with its library's usage requirements (include folders, Qt and the
# libraries below it), so it fails at once. On in the check build
# (VONDREL_FUZZ, which scripts/test.sh builds), where it is part of
# everything; the target vondrel_header_check builds it alone.
option(VONDREL_HEADER_CHECK "Compile every header of src/ on its own" ${VONDREL_FUZZ})

# vondrel_header_sources(<target> <library> <root> <headers...>)
# An object library <target> of one generated source per header (a path under
# <root>, included as it is written in the sources), linked to <library>.
function(vondrel_header_sources target library root)
  set(srcs)
  foreach(header ${ARGN})
    set(src ${PROJECT_BINARY_DIR}/header_check/${header}.cpp)
    # Written only when it differs, so a new configure compiles nothing again.
    file(CONFIGURE OUTPUT ${src} CONTENT "#include \"${header}\"\n")
    list(APPEND srcs ${src})
  endforeach()
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${srcs})
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PRIVATE ${library})
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
endfunction()

# vondrel_header_check(<folders...>): the check of the headers of src/<folder>
# (sub-folders included), for each folder whose library vondrel_<folder>
# exists, gathered in the target vondrel_header_check.
function(vondrel_header_check)
  if(NOT VONDREL_HEADER_CHECK)
    return()
  endif()
  add_custom_target(vondrel_header_check ALL)
  foreach(folder ${ARGN})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
         ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    if(NOT headers)
      continue()
    endif()
    if(NOT TARGET vondrel_${folder})
      message(FATAL_ERROR "src/${folder} has headers but no library vondrel_${folder} to check them with")
    endif()
    vondrel_header_sources(vondrel_${folder}_headers vondrel_${folder} ${PROJECT_SOURCE_DIR}/src ${headers})
    add_dependencies(vondrel_header_check vondrel_${folder}_headers)
  endforeach()
endfunction()
