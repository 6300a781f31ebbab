# Read by CPack before it packs: every time stamp in the package and in
# what its scripts write is the build's date (cmake/source_date.cmake),
# unless SOURCE_DATE_EPOCH is set already. A zip keeps local times, so the
# time zone is UTC's wherever the package is made.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CALCOMB_SOURCE_DATE_EPOCH})
endif()
set(ENV{TZ} UTC0)
