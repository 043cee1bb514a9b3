# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE): the time of the package's files.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_MERNOT_CHANGELOG_TIME})
endif()
