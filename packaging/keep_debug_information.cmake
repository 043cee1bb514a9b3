# Run by cpack once it has installed the package's files into its staging folder, before it
# packs them (CPACK_PRE_BUILD_SCRIPTS). With the debug information to be kept
# (CPACK_MERNOT_DEBUG_FILE), the program was installed unstripped: its debug information goes
# to mernot.debug beside the package, and the program is stripped as dh_strip strips it and
# given that file's name and checksum (.gnu_debuglink). Both keep the program's build ID, so a
# debugger pairs them:
#   gdb --symbols=mernot.debug --exec=/usr/bin/mernot
# or, once the file is installed as /usr/lib/debug/.build-id/<first two digits>/<rest>.debug,
# without being told.
if(NOT CPACK_MERNOT_DEBUG_FILE)
    return()
endif()

set(staging ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(program ${staging}/${CPACK_MERNOT_PROGRAM})
set(debug_file ${CPACK_PACKAGE_DIRECTORY}/mernot.debug)
execute_process(COMMAND ${CPACK_MERNOT_OBJCOPY} --only-keep-debug ${program} ${debug_file}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CPACK_MERNOT_STRIP} --remove-section=.comment --remove-section=.note
                        ${program}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CPACK_MERNOT_OBJCOPY} --add-gnu-debuglink=${debug_file} ${program}
                COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Debug information kept in ${debug_file}")
