# The manual pages and the package's documentation, installed by
# cmake --install as well as in the Debian package; then the Debian package
# itself (cd build && cpack -G DEB), installed under /usr. Its dependencies come
# from dpkg-shlibdeps; its maintainer scripts enable the traffic service's user
# unit for every user through deb-systemd-helper.
include(GNUInstallDirs)

# Manual pages and the Debian changelog go compressed the way Debian wants
# them: gzip -9, no name or time stamp in the header. The manual pages carry
# the version and the month of the release (cmake/Version.cmake).
find_program(VONDREL_GZIP gzip REQUIRED)
set(vondrel_doc_out ${PROJECT_BINARY_DIR}/doc)
set(vondrel_gzipped)
foreach(page pellor.1 pellor-trafficd.1)
  set(src ${vondrel_doc_out}/${page})
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${src} @ONLY)
  set(out ${vondrel_doc_out}/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vondrel_doc_out}
    COMMAND ${VONDREL_GZIP} -9 -n -c ${src} > ${out}
    DEPENDS ${src} VERBATIM)
  list(APPEND vondrel_gzipped ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(changelog_out ${vondrel_doc_out}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${vondrel_doc_out}
  COMMAND ${VONDREL_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${changelog_out}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog VERBATIM)
add_custom_target(vondrel_docs ALL DEPENDS ${vondrel_gzipped} ${changelog_out})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog_out}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vondrel)
# The lintian tags the package accepts, each with its reason.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vondrel)

# Packaging takes what the build made: it does not build everything again
# (with the tests, that check alone costs minutes on a busy machine).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME "vondrel")
set(CPACK_PACKAGE_VENDOR "Vondrel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "1")
# The Debian changelog's newest entry is for this version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog vondrel_changelog_top LIMIT_COUNT 1)
if(NOT vondrel_changelog_top MATCHES "^vondrel \\(${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins \"${vondrel_changelog_top}\", "
                      "not an entry for ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
set(CPACK_PACKAGE_CONTACT "Vondrel developers <dev@vondrel.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray program that watches a home Internet connection")
# One line of the extended description per line here, each within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
Vondrel sits in the notification area and shows the download and upload
speed every second, as figures, a scrolling graph and tray icons. On a
schedule it signs in to the customer site of the user's Internet provider
(26 Belgian and Dutch providers) and shows the month's volume used against
the subscription's limit, with a usage log and warnings by mail.

The package holds the program pellor and its traffic service
pellor-trafficd, which a user unit starts with every user's session.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vondrel developers <dev@vondrel.example>")
# Free for non-commercial use only (see the copyright file).
set(CPACK_DEBIAN_PACKAGE_SECTION "non-free/net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vondrel.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The usage icon's digits are drawn in DejaVu Serif Condensed; the browser and
# mail links go through xdg-utils.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/debian/postinst;${CMAKE_CURRENT_LIST_DIR}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The package's programs carry no symbol tables (cmake --install --strip gives
# the same files).
set(CPACK_STRIP_FILES TRUE)
include(CPack)
