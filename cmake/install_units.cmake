# Run by `cmake --install`: makes the watcher's two systemd units for the install prefix, right
# where they are installed (DESTDIR honoured). Set beforehand: NODALYX_UNIT_SOURCE (the unit
# source), NODALYX_UNIT_BINDIR and NODALYX_UNIT_DIR (below the prefix, or absolute).

foreach(dir BINDIR DIR)
  if(IS_ABSOLUTE "${NODALYX_UNIT_${dir}}")
    set(full_${dir} "${NODALYX_UNIT_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${NODALYX_UNIT_${dir}}")
  endif()
endforeach()

set(NODALYX_BINDIR "${full_BINDIR}")
file(READ "${NODALYX_UNIT_SOURCE}" unit_source)

function(nodalyx_install_unit name role description environment_file)
  set(NODALYX_UNIT_ROLE "${role}")
  set(NODALYX_UNIT_DESCRIPTION "${description}")
  set(NODALYX_ENVIRONMENT_FILE "${environment_file}")
  set(path "$ENV{DESTDIR}${full_DIR}/${name}")
  message(STATUS "Installing: ${path}")
  file(CONFIGURE OUTPUT "${path}" CONTENT "${unit_source}" @ONLY)
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${full_DIR}/${name}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

nodalyx_install_unit(nodalyx-watch.service
  "nodalyx-watch.service: the watcher of one board, set up in /etc/nodalyx/watch.conf"
  "Who's online display files of the BBS"
  "/etc/nodalyx/watch.conf")
nodalyx_install_unit(nodalyx-watch@.service
  "nodalyx-watch@.service: one watcher per board, nodalyx-watch@NAME set up in /etc/nodalyx/NAME.conf"
  "Who's online display files of BBS %i"
  "/etc/nodalyx/%i.conf")
