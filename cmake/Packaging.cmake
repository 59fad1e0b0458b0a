# The Debian package (cd build && cpack -G DEB), installed under /usr. Its
# dependencies come from dpkg-shlibdeps; its post-install step enables the
# traffic service's user unit for every user.
# Packaging takes what the build made: it does not build everything again
# (with the tests, that check alone costs minutes on a busy machine).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME "vondrel")
set(CPACK_PACKAGE_VENDOR "Vondrel")
set(CPACK_PACKAGE_VERSION "5.7.1")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tray program that watches a home Internet connection")
set(CPACK_PACKAGE_DESCRIPTION
    "Shows the download and upload speed every second and, on a schedule, the month's volume used against the\
 subscription's limit, read from the Internet provider's customer site. Includes the traffic service\
 pellor-trafficd, started for every user's session.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vondrel developers <dev@vondrel.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vondrel.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The usage icon's digits are drawn in DejaVu Serif Condensed; the browser and
# mail links go through xdg-utils.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/debian/postinst;${CMAKE_CURRENT_LIST_DIR}/debian/prerm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
