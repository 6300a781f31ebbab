# The Windows download: one zip, calcomb-<version>-win64.zip (for 32-bit
# Windows, calcomb-<version>-win32.zip), holding
# calcomb.exe (it needs no DLL beside it) and its papers as Windows text
# files, with CR LF line ends: README.txt, its Italian LEGGIMI.txt, and
# LICENSE.txt.
install(TARGETS calcomb RUNTIME DESTINATION .)

foreach(paper README.md LEGGIMI.md LICENSE)
  set(source ${PROJECT_SOURCE_DIR}/${paper})
  get_filename_component(stem ${paper} NAME_WE)
  set(text_file ${PROJECT_BINARY_DIR}/papers/${stem}.txt)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${text_file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${text_file} DESTINATION .)
endforeach()

set(CPACK_PACKAGE_NAME calcomb)
set(CPACK_PACKAGE_VENDOR "The calcomb developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(CALCOMB_CPU STREQUAL "i386")
  set(CPACK_PACKAGE_FILE_NAME calcomb-${PROJECT_VERSION}-win32)
else()
  set(CPACK_PACKAGE_FILE_NAME calcomb-${PROJECT_VERSION}-win64)
endif()
set(CPACK_GENERATOR ZIP)
# The download has no debug information; report addresses resolve against
# the build's own calcomb.exe, which has the same code.
set(CPACK_STRIP_FILES ON)
include(CPack)
