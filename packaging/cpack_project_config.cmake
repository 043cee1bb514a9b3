# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), after any cpack -D.

# The time of the package's files.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND DEFINED CPACK_MERNOT_CHANGELOG_TIME)
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_MERNOT_CHANGELOG_TIME})
endif()

# Keeping the debug information needs the program unstripped from the install;
# keep_debug_information.cmake strips it after taking that information out.
if(CPACK_MERNOT_DEBUG_FILE)
    set(CPACK_STRIP_FILES OFF)
endif()
