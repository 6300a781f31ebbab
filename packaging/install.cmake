# Where `cmake --install` puts the program, its manual page and its papers,
# and the Debian package that CPack makes of the same files.
include(GNUInstallDirs)

install(TARGETS calcomb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES doc/calcomb.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Italian page where man looks for it in an Italian locale.
install(FILES doc/calcomb.it.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/it/man1 RENAME calcomb.1)
install(FILES README.md LEGGIMI.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME calcomb)
set(CPACK_PACKAGE_VENDOR "The calcomb developers")
set(CPACK_PACKAGE_CONTACT "The calcomb developers <calcomb@users.noreply.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console calculator for arrangements and combinations")
set(CPACK_PACKAGE_DESCRIPTION
    "calcomb is a small interactive console calculator, in Italian, for four\n"
    "counting formulas: arrangements, arrangements with repetition,\n"
    "permutations and combinations. It reads whole numbers (decimal, or hex,\n"
    "binary and octal after a prefix) from standard input and writes every\n"
    "result the same, digit for digit, on every machine: each product is\n"
    "formed in 80-bit extended precision and rounded to a double, and printed\n"
    "by its own decimal conversion. Errors end the run with a numbered report\n"
    "and the error number as exit status, so scripts can drive it.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # calcomb_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian's layout: compressed manual pages, the copyright file and a
# changelog beside the papers, all made in the staging tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_layout.cmake)
set(CPACK_CALCOMB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CALCOMB_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_CALCOMB_MANDIR ${CMAKE_INSTALL_MANDIR})

# A cross build's package is for its target: the Debian architecture of the
# compiler's multiarch triple (powerpc64le-linux-gnu: ppc64el), and the C
# library it depends on read from the target's libraries, found where the
# toolchain file's root path puts them (packaging/cross_depends.cmake).
if(CMAKE_CROSSCOMPILING)
  find_program(CALCOMB_DPKG_ARCHITECTURE dpkg-architecture)
  if(CALCOMB_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND ${CALCOMB_DPKG_ARCHITECTURE} -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  set(CPACK_CALCOMB_LIBRARY_DIRS "")
  foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
    list(APPEND CPACK_CALCOMB_LIBRARY_DIRS "${root}/lib")
  endforeach()
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/cross_depends.cmake)
endif()

include(CPack)
