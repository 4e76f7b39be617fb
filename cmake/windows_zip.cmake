# The Windows zip: `cpack -G ZIP` in a Windows build folder packs what the install rules give
# a Windows build (cmake/install.cmake): its programs under 64-bit\ or 32-bit\, beside
# README-Windows.txt, the licence, the example configuration and the guides. The programs of a
# second Windows build, for the other processor, go in too when NODALYX_WINDOWS_OTHER_BUILD
# names its build folder. tools/windows_zip.sh makes both builds and the zip.

set(NODALYX_WINDOWS_OTHER_BUILD "" CACHE PATH
    "The build folder of the other processor's Windows build, whose programs the zip holds too")

set(CPACK_PACKAGE_NAME nodalyx)
set(CPACK_PACKAGE_VENDOR "the NODALYX authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "who's online display files for a Spitfire BBS")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "nodalyx-${PROJECT_VERSION}-windows")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};nodalyx;ALL;/")
if(NODALYX_WINDOWS_OTHER_BUILD)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${NODALYX_WINDOWS_OTHER_BUILD};nodalyx;programs;/")
endif()

include(CPack)
