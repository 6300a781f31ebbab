# Runs in CPack after the files are staged and before the .deb is made.
find_program(GZIP gzip REQUIRED)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
# The manual page in English and in Italian.
set(pages "${staged}/${CPACK_CALCOMB_MANDIR}/man1/calcomb.1" "${staged}/${CPACK_CALCOMB_MANDIR}/it/man1/calcomb.1")
set(doc "${staged}/${CPACK_CALCOMB_DOCDIR}")
foreach(page ${pages})
  if(NOT EXISTS "${page}")
    message(FATAL_ERROR "no manual page ${page}")
  endif()
  execute_process(COMMAND ${GZIP} -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "no doc directory under ${staged}")
endif()

file(READ "${CPACK_CALCOMB_SOURCE_DIR}/LICENSE" licence)
file(WRITE "${doc}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: calcomb\n\n"
     "Files: *\n"
     "Copyright: 2026 The calcomb developers\n"
     "License: Expat\n")
string(REGEX REPLACE "\n\n" "\n.\n" body "${licence}")
string(REGEX REPLACE "\n" "\n " body "${body}")
string(REGEX REPLACE " $" "" body "${body}")
file(APPEND "${doc}/copyright" " ${body}")
string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
     "calcomb (${CPACK_PACKAGE_VERSION}) unstable; urgency=low\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${now}\n")
execute_process(COMMAND ${GZIP} -9nf "${doc}/changelog" COMMAND_ERROR_IS_FATAL ANY)
# lintian's overrides, for the package alone (not for cmake --install).
file(MAKE_DIRECTORY "${staged}/share/lintian/overrides")
file(COPY_FILE "${CPACK_CALCOMB_SOURCE_DIR}/packaging/lintian-overrides"
     "${staged}/share/lintian/overrides/calcomb")
