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
if(CMAKE_CROSSCOMPILING)
  # A package for the processor the program is built for, by Debian's name
  # for it, with the dependencies that dpkg-shlibdeps finds in the cross
  # toolchain's libraries (packaging/cross_depends.cmake). A native build
  # takes the machine's own architecture, as dpkg says it.
  set(calcomb_debian_architecture_of_x86_64 amd64)
  set(calcomb_debian_architecture_of_aarch64 arm64)
  set(calcomb_debian_architecture_of_i386 i386)
  set(calcomb_debian_architecture_of_arm armhf)
  set(calcomb_debian_architecture_of_ppc64le ppc64el)
  set(calcomb_debian_architecture_of_s390x s390x)
  set(calcomb_debian_architecture_of_riscv64 riscv64)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${calcomb_debian_architecture_of_${CALCOMB_CPU}})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cross_depends.cmake)
  set(CPACK_CALCOMB_PROGRAM ${PROJECT_BINARY_DIR}/calcomb)
  set(CPACK_CALCOMB_LIBRARIES ${CMAKE_FIND_ROOT_PATH}/lib)
endif()
# Debian's layout: compressed manual pages, the copyright file and a
# changelog beside the papers, all made in the staging tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_layout.cmake)
set(CPACK_CALCOMB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_CALCOMB_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_CALCOMB_MANDIR ${CMAKE_INSTALL_MANDIR})

include(CPack)
