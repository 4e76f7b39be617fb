# Run by cpack after it has staged the installed files and before it packs them: what a
# Debian package holds beyond the install rules. The manual pages are compressed, and the
# documentation gets the Debian changelog and a machine-readable copyright file; lintian is
# told why the programs are static.

set(stage "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${stage}/share/doc/${CPACK_PACKAGE_NAME}")
set(dist "${CPACK_NODALYX_SOURCE_DIR}/dist/debian")

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

function(write_package_file path content)
  file(WRITE "${path}" "${content}")
  file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB pages "${stage}/share/man/man*/*.[1-9]")
foreach(page ${pages})
  gzip_in_place("${page}")
endforeach()

file(STRINGS "${dist}/changelog" latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "dist/debian/changelog begins with \"${latest}\", "
                      "not an entry for version ${CPACK_PACKAGE_VERSION}")
endif()
file(READ "${dist}/changelog" changelog)
write_package_file("${doc}/changelog" "${changelog}")
gzip_in_place("${doc}/changelog")

# The licence text, each line indented and each empty line a " .", as the format wants.
file(READ "${CPACK_NODALYX_SOURCE_DIR}/LICENSE" licence)
string(REGEX REPLACE "^MIT License\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
string(REPLACE "\n \n" "\n .\n" licence "${licence}")
write_package_file("${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: NODALYX

Files: *
Copyright: 2026 the NODALYX authors
License: Expat
${licence}
")

file(READ "${dist}/lintian-overrides" overrides)
write_package_file("${stage}/share/lintian/overrides/${CPACK_PACKAGE_NAME}" "${overrides}")
