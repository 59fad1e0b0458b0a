# What follows from the version of the project() line and the newest entry of
# cmake/debian/changelog, the two places a new version is written:
# VONDREL_BUILD_NUMBER (the generated core/version.h), VONDREL_RELEASE_DATE
# ("2026-12-13": the AppStream data's release) and VONDREL_RELEASE_MONTH
# ("December 2026": the manual pages), both from the changelog entry's date.
#
# The build number is what the program sends its maker's server (the update
# check) and what the server's answer is compared with as a number: major *
# 1000 + minor * 100 + patch * 10, 5710 for 5.7.1. The server knows the builds
# by these numbers, so the formula cannot be widened; it gives each version a
# number of its own, ordered as the versions are, only while the minor and the
# patch stay within 0 to 9 (5.10.0 would read as 6.0.0), so a version past that
# stops the configure.
#
# Run as a script, it prints the build number of one version or stops as the
# configure would: cmake -DVERSION=5.7.1 -P cmake/Version.cmake

# vondrel_build_number(<version> <out-var>)
function(vondrel_build_number version out)
  if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "Version \"${version}\" is not major.minor.patch")
  endif()
  set(major ${CMAKE_MATCH_1})
  set(minor ${CMAKE_MATCH_2})
  set(patch ${CMAKE_MATCH_3})
  if(minor GREATER 9 OR patch GREATER 9 OR major GREATER 999999)
    message(FATAL_ERROR "Version ${version} has no build number of its own: the update server compares "
                        "major * 1000 + minor * 100 + patch * 10, so the minor and the patch go from 0 to 9 "
                        "(a new major version follows x.9.9)")
  endif()
  math(EXPR number "${major} * 1000 + ${minor} * 100 + ${patch} * 10")
  set(${out} ${number} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  vondrel_build_number("${VERSION}" number)
  message("${number}")
  return()
endif()

vondrel_build_number("${PROJECT_VERSION}" VONDREL_BUILD_NUMBER)

# The date of the changelog's newest entry, from its trailer line
# (" -- name <mail>  Sun, 13 Dec 2026 12:00:00 +0000").
set(vondrel_changelog ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vondrel_changelog})
file(STRINGS ${vondrel_changelog} vondrel_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT vondrel_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "cmake/debian/changelog: the newest entry's trailer \"${vondrel_trailer}\" has no date")
endif()
set(vondrel_day ${CMAKE_MATCH_1})
set(vondrel_year ${CMAKE_MATCH_3})
set(vondrel_months Jan January Feb February Mar March Apr April May May Jun June Jul July Aug August
                   Sep September Oct October Nov November Dec December)
list(FIND vondrel_months ${CMAKE_MATCH_2} vondrel_at)
math(EXPR vondrel_odd "${vondrel_at} % 2")
if(vondrel_at LESS 0 OR vondrel_odd)
  message(FATAL_ERROR "cmake/debian/changelog: no month \"${CMAKE_MATCH_2}\" in \"${vondrel_trailer}\"")
endif()
math(EXPR vondrel_month "${vondrel_at} / 2 + 1")
math(EXPR vondrel_at "${vondrel_at} + 1")
list(GET vondrel_months ${vondrel_at} vondrel_month_name)
if(vondrel_month LESS 10)
  set(vondrel_month 0${vondrel_month})
endif()
if(vondrel_day MATCHES "^[0-9]$")
  set(vondrel_day 0${vondrel_day})
endif()
set(VONDREL_RELEASE_DATE ${vondrel_year}-${vondrel_month}-${vondrel_day})
set(VONDREL_RELEASE_MONTH "${vondrel_month_name} ${vondrel_year}")
