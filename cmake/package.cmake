# The Debian package: `cpack -G DEB` in a build folder packs what the install rules install,
# under /usr, with the maintainer scripts of dist/debian (the nodalyx service user, systemd)
# and what cmake/package_files.cmake adds for Debian. A Windows build packs a zip instead.

if(WIN32)
  include(cmake/windows_zip.cmake)
  return()
endif()

set(NODALYX_PACKAGE_MAINTAINER "The NODALYX authors <maintainers@nodalyx.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME nodalyx)
set(CPACK_PACKAGE_VENDOR "the NODALYX authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "who's online display files for a Spitfire BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "NODALYX rebuilds the Who's Logged On To display files of a multi-node
Spitfire BBS run in a DOS emulator: nodalyx writes the plain and ANSI colour
files of one node from the board's who's-online, user and DOOR.SYS files, and
nodalyx-watch keeps every node's files, and optionally a JSON status and a web
page, up to date as the BBS changes them. DOS paths are mapped to host
directories. Includes hardened systemd units for the watcher, and
nodalyx-make-board, which makes a test board from a readable description.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NODALYX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs are linked statically: they need no libraries. The postinst creates the service
# user with useradd, which comes with passwd.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/dist/debian/postinst
    ${PROJECT_SOURCE_DIR}/dist/debian/prerm
    ${PROJECT_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# Compressed manual pages, the changelog and the copyright file, made in the staged tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_files.cmake)
set(CPACK_NODALYX_SOURCE_DIR ${PROJECT_SOURCE_DIR})

include(CPack)
