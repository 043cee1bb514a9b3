# Builds everything with the flags Debian builds its own packages with: dpkg-buildflags with
# every hardening feature (stack protector, _FORTIFY_SOURCE, full RELRO and immediate
# binding). The program `cd build && cpack` packs is then hardened like any Debian program,
# and the tests test that very program. Their optimisation level is Debian's too: a Release
# build's own -O3 would come later on the compiler's command line and win over the flags' -O2,
# so it is left out; Release flags changed from CMake's default are kept as given.
#
# Off for the sanitizer and fuzz builds: _FORTIFY_SOURCE's checked functions hide memory
# errors from AddressSanitizer. Without dpkg-buildflags (dpkg-dev), for instance outside
# Debian, the build goes on without them.
option(MERNOT_DEBIAN_BUILD_FLAGS "Build with Debian's hardening flags (dpkg-buildflags)" ON)

# The value of dpkg-buildflags' flag variable name, in result. A maintainer's own
# DEB_BUILD_MAINT_OPTIONS hold: their hardening features come after "+all" and so have the
# last word (hardening=-format, say; one hardening= option, as a later one would replace the
# earlier), and their other options stay. DEB_BUILD_OPTIONS and DEB_*_MAINT_APPEND reach
# dpkg-buildflags as they are.
function(mernot_debian_build_flag name result)
    set(hardening "+all")
    set(others "")
    separate_arguments(options UNIX_COMMAND "$ENV{DEB_BUILD_MAINT_OPTIONS}")
    foreach(option IN LISTS options)
        if(option MATCHES "^hardening=(.*)$")
            string(APPEND hardening ",${CMAKE_MATCH_1}")
        else()
            string(APPEND others " ${option}")
        endif()
    endforeach()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=${hardening}${others}"
                ${MERNOT_DPKG_BUILDFLAGS} --get ${name}
        # Its -ffile-prefix-map then maps the source folder to ".", keeping the folder's
        # name out of the program.
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(${result} "${value}" PARENT_SCOPE)
endfunction()

# Appends to the variable named variable those of flags it does not hold yet. A distribution's
# build helper (debhelper's dh_auto_configure, with CMAKE_BUILD_TYPE=None) hands CMake
# dpkg-buildflags' flags in CXXFLAGS and LDFLAGS, from which CMake's own flags start: they are
# not given twice, and the helper's choice among them stands.
function(mernot_append_missing variable flags)
    separate_arguments(held UNIX_COMMAND "${${variable}}")
    separate_arguments(wanted UNIX_COMMAND "${flags}")
    set(value "${${variable}}")
    foreach(flag IN LISTS wanted)
        if(NOT flag IN_LIST held)
            string(APPEND value " ${flag}")
            list(APPEND held "${flag}")
        endif()
    endforeach()
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

if(MERNOT_DEBIAN_BUILD_FLAGS)
    find_program(MERNOT_DPKG_BUILDFLAGS dpkg-buildflags)
    if(MERNOT_DPKG_BUILDFLAGS)
        mernot_debian_build_flag(CPPFLAGS preprocessor_flags)
        mernot_debian_build_flag(CXXFLAGS compiler_flags)
        mernot_debian_build_flag(LDFLAGS linker_flags)
        mernot_append_missing(CMAKE_CXX_FLAGS "${preprocessor_flags} ${compiler_flags}")
        mernot_append_missing(CMAKE_EXE_LINKER_FLAGS "${linker_flags}")
        if(CMAKE_CXX_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
            set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
        endif()
    else()
        message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
    endif()
endif()
