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

# The value of dpkg-buildflags' flag variable name, in result.
function(mernot_debian_build_flag name result)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${MERNOT_DPKG_BUILDFLAGS} --get ${name}
        # Its -ffile-prefix-map then maps the source folder to ".", keeping the folder's
        # name out of the program.
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE value
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(${result} "${value}" PARENT_SCOPE)
endfunction()

if(MERNOT_DEBIAN_BUILD_FLAGS)
    find_program(MERNOT_DPKG_BUILDFLAGS dpkg-buildflags)
    if(MERNOT_DPKG_BUILDFLAGS)
        mernot_debian_build_flag(CPPFLAGS preprocessor_flags)
        mernot_debian_build_flag(CXXFLAGS compiler_flags)
        mernot_debian_build_flag(LDFLAGS linker_flags)
        string(APPEND CMAKE_CXX_FLAGS " ${preprocessor_flags} ${compiler_flags}")
        string(APPEND CMAKE_EXE_LINKER_FLAGS " ${linker_flags}")
        if(CMAKE_CXX_FLAGS_RELEASE STREQUAL "-O3 -DNDEBUG")
            set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
        endif()
    else()
        message(STATUS "dpkg-buildflags not found: building without Debian's hardening flags")
    endif()
endif()
