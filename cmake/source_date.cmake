# The build's date, for every time stamp that a package or an archive
# carries: the last commit's time, so that two checkouts of one commit give
# the same bytes. Outside a git checkout (a source archive made by git
# archive) it is the date that git wrote into cmake/source-date; failing
# both, a fixed date. CPack gets it through SOURCE_DATE_EPOCH; one already
# in the environment wins.
set(calcomb_date_file ${PROJECT_SOURCE_DIR}/cmake/source-date)
set(CALCOMB_SOURCE_DATE_EPOCH "")
find_package(Git QUIET)
if(GIT_FOUND)
  # Only this tree's own history: a source archive unpacked inside some
  # other repository must not take that repository's date.
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE calcomb_git_top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE calcomb_git_status ERROR_QUIET)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" calcomb_source_real)
  if(calcomb_git_status EQUAL 0 AND EXISTS "${calcomb_git_top}")
    file(REAL_PATH "${calcomb_git_top}" calcomb_git_top)
  endif()
  if(calcomb_git_status EQUAL 0 AND calcomb_git_top STREQUAL calcomb_source_real)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE CALCOMB_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    # A commit or a checkout moves HEAD and writes its log: configure again
    # then, so that the packages never carry an older commit's date.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE calcomb_git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    if(EXISTS "${calcomb_git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${calcomb_git_dir}/logs/HEAD")
    endif()
  endif()
endif()
if(NOT CALCOMB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  file(STRINGS ${calcomb_date_file} CALCOMB_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
endif()
if(NOT CALCOMB_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  # Still the placeholder: a plain copy of the files, without their history.
  set(CALCOMB_SOURCE_DATE_EPOCH 1767225600)  # 2026-01-01 00:00:00 UTC
  message(STATUS "calcomb: no git history and no date in cmake/source-date; "
                 "packages dated 2026-01-01 (export SOURCE_DATE_EPOCH to choose)")
endif()

set(CPACK_CALCOMB_SOURCE_DATE_EPOCH ${CALCOMB_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/source_date.cmake)
