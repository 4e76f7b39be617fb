# Run by `cmake --install`: makes the watcher's two systemd units for the install prefix and
# installs them. Set beforehand: NODALYX_UNIT_SOURCE (the unit source), NODALYX_UNIT_BUILD_DIR
# (where to make them), NODALYX_UNIT_BINDIR and NODALYX_UNIT_DIR (below the prefix, or absolute).

foreach(dir BINDIR DIR)
  if(IS_ABSOLUTE "${NODALYX_UNIT_${dir}}")
    set(full_${dir} "${NODALYX_UNIT_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${NODALYX_UNIT_${dir}}")
  endif()
endforeach()

set(NODALYX_BINDIR "${full_BINDIR}")

set(NODALYX_UNIT_ROLE "nodalyx-watch.service: the watcher of one board, set up in /etc/nodalyx/watch.conf")
set(NODALYX_UNIT_DESCRIPTION "Who's online display files of the BBS")
set(NODALYX_ENVIRONMENT_FILE "/etc/nodalyx/watch.conf")
configure_file("${NODALYX_UNIT_SOURCE}" "${NODALYX_UNIT_BUILD_DIR}/nodalyx-watch.service" @ONLY)

set(NODALYX_UNIT_ROLE
    "nodalyx-watch@.service: one watcher per board, nodalyx-watch@NAME set up in /etc/nodalyx/NAME.conf")
set(NODALYX_UNIT_DESCRIPTION "Who's online display files of BBS %i")
set(NODALYX_ENVIRONMENT_FILE "/etc/nodalyx/%i.conf")
configure_file("${NODALYX_UNIT_SOURCE}" "${NODALYX_UNIT_BUILD_DIR}/nodalyx-watch@.service" @ONLY)

file(INSTALL "${NODALYX_UNIT_BUILD_DIR}/nodalyx-watch.service"
             "${NODALYX_UNIT_BUILD_DIR}/nodalyx-watch@.service"
     DESTINATION "${full_DIR}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
