# Read by CPack for a cross build's package: its Depends, as dpkg-shlibdeps
# gives them for the program against the cross toolchain's libraries.
# DEB_HOST_ARCH makes it read the program with that processor's objdump.
# The toolchain's C library belongs to a cross package (libc6-armhf-cross,
# ...) whose shlibs name the target's own libc6 with its architecture,
# libc6:armhf; in a package of that architecture that is plain libc6.
# In place of packaging/source_date.cmake, which it reads first.
include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(CALCOMB_SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(work "${CPACK_TOPLEVEL_DIRECTORY}/cross-depends")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}
          ${CALCOMB_SHLIBDEPS} -O -l${CPACK_CALCOMB_LIBRARIES} ${CPACK_CALCOMB_PROGRAM}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE depends
  ERROR_VARIABLE warnings
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "^.*Depends=" "" depends "${depends}")
string(REPLACE ":${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} " " " depends "${depends}")
if(depends STREQUAL "")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependency of ${CPACK_CALCOMB_PROGRAM}: ${warnings}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
file(REMOVE_RECURSE "${work}")
