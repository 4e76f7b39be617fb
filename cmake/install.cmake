# Install rules: the programs, their manual pages, the documentation with an example
# configuration and an example board, and the watcher's systemd units. `cmake --install BUILD --prefix PREFIX`
# (DESTDIR honoured) puts them under PREFIX; the Debian package is made from the same rules,
# and on Windows the zip.

include(GNUInstallDirs)

if(WIN32)
  # A Windows build installs what its zip holds (cmake/windows_zip.cmake): the programs in a
  # folder named by their processor, beside the notes for Windows, the licence, the example
  # configuration and the guides, in two components so that the zip can hold the programs of
  # a 64-bit and a 32-bit build beside one copy of the rest.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(NODALYX_WINDOWS_PROGRAM_DIR 64-bit)
  else()
    set(NODALYX_WINDOWS_PROGRAM_DIR 32-bit)
  endif()
  install(TARGETS nodalyx nodalyx-watch RUNTIME DESTINATION ${NODALYX_WINDOWS_PROGRAM_DIR}
          COMPONENT programs)
  install(FILES dist/windows/README-Windows.txt examples/who.cfg DESTINATION .
          COMPONENT documents)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT documents)
  install(FILES doc/windows.md doc/configuration.md doc/troubleshooting.md doc/web-status.md
          DESTINATION doc COMPONENT documents)
  return()
endif()

set(NODALYX_SYSTEMD_UNIT_DIR "lib/systemd/system"
    CACHE STRING "Where the systemd units go, below the install prefix")

install(TARGETS nodalyx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/nodalyx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES doc/nodalyx.cfg.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/who.cfg DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The guides beside the README, where its links lead.
install(FILES doc/configuration.md doc/running.md doc/troubleshooting.md doc/web-status.md
              doc/windows.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
install(FILES doc/pictures/callers-see.png doc/pictures/web-status.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc/pictures)

if(NOT WIN32)
  install(TARGETS nodalyx-watch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/nodalyx-watch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES examples/nodalyx-watch.conf DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # The board maker and the example board's description: a board to try the programs and the
  # units on.
  install(TARGETS nodalyx-make-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/nodalyx-make-board.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES examples/board/board.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  install(FILES doc/linux-service.md doc/watcher.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

  # The units name the installed watcher by its full path, so they are made when installing,
  # for the prefix given then (cmake --install --prefix), not the one configured.
  install(CODE "
    set(NODALYX_UNIT_SOURCE [[${PROJECT_SOURCE_DIR}/dist/systemd/nodalyx-watch.service.in]])
    set(NODALYX_UNIT_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(NODALYX_UNIT_DIR [[${NODALYX_SYSTEMD_UNIT_DIR}]])
  ")
  install(SCRIPT cmake/install_units.cmake)
endif()
