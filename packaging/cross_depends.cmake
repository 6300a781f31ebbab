# Runs in CPack, for a cross build, after the files are staged: the package's
# dependencies from dpkg-shlibdeps, as CPack finds them for a native build,
# but looked up among the target's libraries. The cross toolchain's C
# library names its package with the architecture (libc6:ppc64el), which a
# package built for that architecture names plainly (libc6).
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  message(FATAL_ERROR "no Debian architecture for this cross build (dpkg-architecture from dpkg-dev)")
endif()
find_program(SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(searched "")
foreach(dir IN LISTS CPACK_CALCOMB_LIBRARY_DIRS)
  list(APPEND searched "-l${dir}")
endforeach()
# dpkg-shlibdeps wants a package tree: debian/control beside the files.
file(WRITE "${staged}/debian/control" "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
                        ${SHLIBDEPS} ${searched} -O ".${CPACK_PACKAGING_INSTALL_PREFIX}/bin/calcomb"
                WORKING_DIRECTORY "${staged}"
                OUTPUT_VARIABLE found ERROR_VARIABLE warnings OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${staged}/debian")
string(REGEX REPLACE "^.*Depends=" "" found "${found}")
string(REGEX REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}([ ,]|$)" "\\1" found "${found}")
if(found STREQUAL "")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependency: ${warnings}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${found}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
