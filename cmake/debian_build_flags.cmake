# The flags that Debian builds its packages with, from dpkg-buildflags with
# all of the hardening (fortify functions, the strong stack protector, format
# checks, relro, bind now; the compiler makes position-independent programs
# already), for every target of the build. The build type keeps its own
# optimisation and debug flags: those of dpkg-buildflags (-O2, -g) are left
# out.
#
# On by default for an optimised build that is neither sanitized nor fuzzed
# (fortify needs optimisation and hides faults from the sanitizers), so that
# the Debian package that CPack makes of such a build is hardened.
find_program(DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
set(debian_flags_default OFF)
if(DPKG_BUILDFLAGS_PROGRAM AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT TAGSCR_SANITIZE AND NOT TAGSCR_FUZZ)
  set(debian_flags_default ON)
endif()
option(TAGSCR_DEBIAN_FLAGS "Build with the flags of dpkg-buildflags, all hardening on" ${debian_flags_default})

# The flags of one dpkg-buildflags variable (CPPFLAGS, CXXFLAGS, LDFLAGS)
# as a list, without optimisation and debug flags. The file path fix maps
# the source folder to "." as in a package build.
function(tagscr_debian_flags name out)
  string(STRIP "$ENV{DEB_BUILD_MAINT_OPTIONS} hardening=+all" options)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${options}"
            ${DPKG_BUILDFLAGS_PROGRAM} --get ${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O)[0-9a-z]*$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(TAGSCR_DEBIAN_FLAGS)
  if(NOT DPKG_BUILDFLAGS_PROGRAM)
    message(FATAL_ERROR "dpkg-buildflags not found: install dpkg-dev (scripts/install-deps.sh test), "
                        "or configure with -DTAGSCR_DEBIAN_FLAGS=OFF")
  endif()
  tagscr_debian_flags(CPPFLAGS preprocessor_flags)
  tagscr_debian_flags(CXXFLAGS compiler_flags)
  tagscr_debian_flags(LDFLAGS linker_flags)
  add_compile_options(${preprocessor_flags} ${compiler_flags})
  add_link_options(${linker_flags})
  list(JOIN preprocessor_flags " " shown_preprocessor)
  list(JOIN compiler_flags " " shown_compiler)
  list(JOIN linker_flags " " shown_linker)
  message(STATUS "Debian build flags: ${shown_preprocessor} ${shown_compiler}; linker: ${shown_linker}")
endif()
