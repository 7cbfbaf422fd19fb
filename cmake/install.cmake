# Installation of the program, its man page and its shell completion scripts,
# and the packages made from them with CPack (cpack, or the package workflow
# preset): a .tar.gz everywhere and a .deb on Linux.
#
# Each completion script goes where its shell looks under the prefix:
#   bash  share/bash-completion/completions/kavrolin  (the bash-completion
#         package loads it on demand; without that package, source it)
#   zsh   KAVROLIN_ZSH_COMPLETION_DIR/_kavrolin       (a directory of $fpath)
#   fish  share/fish/vendor_completions.d/kavrolin.fish
# The man page names these paths, so it is written for the prefix it is
# installed under.
#
# The install rules fall into components, and each package takes some:
#   program      the program (linked statically on Linux by default)
#   completions  the bash and fish scripts, whose place does not depend on
#                the prefix
#   docs         the sample banner and a short README, in the
#                documentation directory (share/doc/kavrolin), so that a first
#                banner can be printed from what was installed
#   prefixed     the zsh script and the man page, placed and written when
#                installing, for the prefix given then, and the list of the
#                files installed under that prefix (install_manifest.txt in
#                the documentation directory), for removing them
#   archive      the zsh script and the man page for CMAKE_INSTALL_PREFIX,
#                and the licence:
#                cpack installs the .tar.gz under a staging directory, and
#                the archive is meant to be unpacked into that prefix
#   deb          everything of the .deb but the bash and fish scripts, for
#                the prefix /usr: a program that links the C library
#                dynamically (Debian wants no static programs), the zsh
#                script, the man page compressed, and the copyright file and
#                changelog
# cmake --install installs program, completions, docs and prefixed; archive
# and deb
# are installed only when asked for by name, as cpack does
# (packaging/cpack_project.cmake chooses them per package).
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/packaging/install_paths.cmake)

set(KAVROLIN_ZSH_COMPLETION_DIR "" CACHE STRING
    "Directory of the zsh completion function, relative to the prefix or \
absolute. Empty: share/zsh/vendor-completions under the prefix /usr (where \
Debian's zsh looks, so also in the .deb), share/zsh/site-functions under any \
other prefix (zsh's own site directory).")

set(kavrolin_man_template ${PROJECT_SOURCE_DIR}/man/kavrolin.1.in)
set(kavrolin_zsh_script ${PROJECT_SOURCE_DIR}/completions/_kavrolin)
# The page is dated by the changelog's entry for this version; configuring
# again when the changelog changes keeps the date with it.
set(kavrolin_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${kavrolin_changelog})
kavrolin_changelog_date(kavrolin_man_date ${kavrolin_changelog}
                        ${PROJECT_VERSION})

# cmake --install installs the program stripped, as the packages hold it
# (CPACK_STRIP_FILES), without the symbol table that only a debugger reads.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)" COMPONENT program)
install(TARGETS kavrolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT program)
install(FILES completions/kavrolin.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kavrolin COMPONENT completions)
install(FILES completions/kavrolin.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        COMPONENT completions)

install(FILES txt/banner.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        COMPONENT docs)
install(FILES packaging/README DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT docs)

# Last of the rules of cmake --install, since it lists what they installed.
configure_file(${PROJECT_SOURCE_DIR}/cmake/install_prefixed.cmake.in
               ${CMAKE_BINARY_DIR}/install_prefixed.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/install_prefixed.cmake COMPONENT prefixed)

# The page for CMAKE_INSTALL_PREFIX, also the one the tests read.
kavrolin_zsh_dir(kavrolin_zsh_dir "${CMAKE_INSTALL_PREFIX}"
                 "${CMAKE_INSTALL_DATADIR}" "${KAVROLIN_ZSH_COMPLETION_DIR}")
kavrolin_write_man_page(${kavrolin_man_template}
                        ${CMAKE_BINARY_DIR}/man/kavrolin.1
                        ${PROJECT_VERSION} ${kavrolin_man_date}
                        ${CMAKE_INSTALL_PREFIX}
                        ${CMAKE_INSTALL_DATADIR} ${kavrolin_zsh_dir})
install(FILES completions/_kavrolin DESTINATION ${kavrolin_zsh_dir}
        COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/man/kavrolin.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT archive EXCLUDE_FROM_ALL)
# The archive is a copy to hand on, so it carries the licence (the .deb has
# it in its copyright file); cmake --install installs from the sources, which
# hold it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT archive EXCLUDE_FROM_ALL)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(kavrolin_deb_prefix /usr)

  # Debian's policy wants programs dynamically linked, and lintian rejects a
  # static one; so where the program is static, the .deb gets a second build
  # of it from the same sources and libraries that links the C library
  # dynamically. A program that loads libc is not static to lintian, and
  # every further library costs start-up at every run, where the loader
  # finds, maps and relocates it and binds its symbols: so the C++ runtime
  # and libgcc are linked in, as into the static program, and --as-needed
  # leaves out the libraries that nothing calls (the compiler driver adds
  # libm for the C++ runtime). Linked in, their code is that of the compiler's
  # source package, which the .deb names in its Built-Using field, as
  # Debian's policy asks (7.8); loading libstdc++.so.6 instead, as Debian
  # ships it, makes every start slower (README, Install). The program
  # stays position-independent and binds its symbols at start-up (-z now),
  # so that all of its relocated data is read-only from then on (full
  # RELRO), as Debian's hardening wants; it calls few library functions, so
  # binding them all costs little.
  #
  # The .deb's pieces (this program, the compressed page and changelog) are
  # made when packaging (packaging/cpack_project.cmake builds kavrolin_deb),
  # not by a plain build; a build with tests makes them too, since the
  # end-to-end tests run this program and the package test packages it.
  if(KAVROLIN_STATIC)
    get_target_property(kavrolin_dir kavrolin SOURCE_DIR)
    get_target_property(kavrolin_sources kavrolin SOURCES)
    get_target_property(kavrolin_libraries kavrolin LINK_LIBRARIES)
    list(TRANSFORM kavrolin_sources PREPEND ${kavrolin_dir}/
         REGEX "^[^/$]")
    add_executable(kavrolin_dynamic EXCLUDE_FROM_ALL ${kavrolin_sources})
    target_link_libraries(kavrolin_dynamic PRIVATE ${kavrolin_libraries})
    kavrolin_harden(kavrolin_dynamic)
    target_link_options(kavrolin_dynamic PRIVATE
        -static-libstdc++ -static-libgcc LINKER:--as-needed)
    set_target_properties(kavrolin_dynamic PROPERTIES
        OUTPUT_NAME kavrolin
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dynamic)
    # The start-up layout of the static program; here, with the C library
    # outside, --gc-sections also drops the parts of the C++ runtime that
    # nothing calls, and with them the relocations and symbol bindings that
    # the loader would make for them at every start.
    kavrolin_startup_layout(kavrolin_dynamic)
    if(KAVROLIN_HAVE_LLD)
      target_compile_options(kavrolin_dynamic PRIVATE -ffunction-sections
                             -fdata-sections)
      target_link_options(kavrolin_dynamic PRIVATE LINKER:--gc-sections)
    endif()
    set(kavrolin_deb_program kavrolin_dynamic)
  else()
    set(kavrolin_deb_program kavrolin)
  endif()
  target_link_options(${kavrolin_deb_program} PRIVATE LINKER:-z,now)
  # Without the compilers' and the linker's names (.comment), which
  # Debian's strip removes and nothing reads at run time.
  if(CMAKE_OBJCOPY)
    add_custom_command(TARGET ${kavrolin_deb_program} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
              $<TARGET_FILE:${kavrolin_deb_program}>
      VERBATIM)
  endif()
  install(TARGETS ${kavrolin_deb_program}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT deb EXCLUDE_FROM_ALL)

  kavrolin_zsh_dir(kavrolin_deb_zsh_dir ${kavrolin_deb_prefix}
                   "${CMAKE_INSTALL_DATADIR}" "${KAVROLIN_ZSH_COMPLETION_DIR}")
  install(FILES completions/_kavrolin DESTINATION ${kavrolin_deb_zsh_dir}
          COMPONENT deb EXCLUDE_FROM_ALL)

  # Debian wants the man page and the changelog compressed with gzip -9n (no
  # name or time stamp in the header, so that the bytes are reproducible).
  set(kavrolin_deb_dir ${CMAKE_BINARY_DIR}/deb)
  kavrolin_write_man_page(${kavrolin_man_template}
                          ${kavrolin_deb_dir}/kavrolin.1
                          ${PROJECT_VERSION} ${kavrolin_man_date}
                          ${kavrolin_deb_prefix}
                          ${CMAKE_INSTALL_DATADIR} ${kavrolin_deb_zsh_dir})
  find_program(KAVROLIN_GZIP gzip REQUIRED)
  add_custom_command(
    OUTPUT ${kavrolin_deb_dir}/kavrolin.1.gz ${kavrolin_deb_dir}/changelog.gz
    COMMAND ${KAVROLIN_GZIP} -9nc ${kavrolin_deb_dir}/kavrolin.1
            > ${kavrolin_deb_dir}/kavrolin.1.gz
    COMMAND ${KAVROLIN_GZIP} -9nc ${kavrolin_changelog}
            > ${kavrolin_deb_dir}/changelog.gz
    DEPENDS ${kavrolin_deb_dir}/kavrolin.1
            ${kavrolin_changelog}
    COMMENT "Compressing the man page and changelog of the .deb"
    VERBATIM)
  if(KAVROLIN_BUILD_TESTS)
    set(kavrolin_deb_all ALL)
  else()
    set(kavrolin_deb_all "")
  endif()
  add_custom_target(kavrolin_deb ${kavrolin_deb_all}
    DEPENDS ${kavrolin_deb_dir}/kavrolin.1.gz ${kavrolin_deb_dir}/changelog.gz)
  add_dependencies(kavrolin_deb ${kavrolin_deb_program})
  install(FILES ${kavrolin_deb_dir}/kavrolin.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES packaging/copyright ${kavrolin_deb_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT deb EXCLUDE_FROM_ALL)
  # lintian's tags that do not hold for this package, each with why.
  install(FILES packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME kavrolin COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# Sets OUT to the Built-Using value of the static LIBRARIES that COMPILER
# links (libstdc++.a and so on): the source package of the Debian package
# that holds each, at its version, "gcc-12 (= 12.2.0-14+deb12u1)", each
# source once, in the order found. Empty where dpkg-query is missing or
# knows no package that holds one of them.
function(kavrolin_built_using out compiler)
  set(${out} "" PARENT_SCOPE)
  find_program(KAVROLIN_DPKG_QUERY dpkg-query)
  if(NOT KAVROLIN_DPKG_QUERY)
    return()
  endif()
  set(sources "")
  foreach(library IN LISTS ARGN)
    execute_process(COMMAND "${compiler}" -print-file-name=${library}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
      return()
    endif()
    file(REAL_PATH "${path}" path)
    # "libstdc++-12-dev:amd64: /usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"
    execute_process(COMMAND "${KAVROLIN_DPKG_QUERY}" -S "${path}"
                    OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(failed OR NOT owner MATCHES "^([^ ,]+): ")
      return()
    endif()
    execute_process(COMMAND "${KAVROLIN_DPKG_QUERY}" -W
                    "-f=\${source:Package} (= \${source:Version})"
                    "${CMAKE_MATCH_1}"
                    OUTPUT_VARIABLE source RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT source MATCHES "^[a-z0-9][a-z0-9.+-]* \\(= [^)]+\\)$")
      return()
    endif()
    list(APPEND sources "${source}")
  endforeach()
  list(REMOVE_DUPLICATES sources)
  list(JOIN sources ", " sources)
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

set(CPACK_PACKAGE_NAME kavrolin)
set(CPACK_PACKAGE_VENDOR "kavrolin maintainers")
set(CPACK_PACKAGE_CONTACT "kavrolin maintainers <maintainers@kavrolin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Prints a text banner in a cyan, blue and purple colour gradient")
# Debian shows the lines of the description as they are: at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "kavrolin reads txt/banner.txt from the working directory and prints it
with every character in its own 24-bit colour. It comes with a man page and
completion scripts for bash, zsh and fish.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
# The .deb takes its dependencies from dpkg-shlibdeps, which asks dpkg for the
# architecture, and CPack finds the programs to ask about with `file`; without
# them only the .tar.gz is made, and cpack says why when it makes it
# (packaging/cpack_project.cmake): a build that makes no package says
# nothing about them.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(kavrolin_deb_tools_missing "")
  foreach(tool IN ITEMS dpkg dpkg-shlibdeps file)
    string(MAKE_C_IDENTIFIER "KAVROLIN_${tool}_PROGRAM" variable)
    string(TOUPPER "${variable}" variable)
    find_program(${variable} ${tool})
    if(NOT ${variable})
      list(APPEND kavrolin_deb_tools_missing ${tool})
    endif()
  endforeach()
  if(kavrolin_deb_tools_missing)
    list(JOIN kavrolin_deb_tools_missing ", " CPACK_KAVROLIN_DEB_MISSING)
  else()
    list(APPEND CPACK_GENERATOR DEB)
  endif()
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies on the C and C++ runtime libraries, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Built-Using: the source packages whose code the .deb's program has linked
# in, at the versions built with: those of the C++ runtime and libgcc
# (-static-libstdc++ -static-libgcc), as dpkg knows them. CPack has no
# variable for the field, so it follows the Source field, which names this
# package's own source, on a line of its own.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND KAVROLIN_STATIC)
  kavrolin_built_using(kavrolin_built_using "${CMAKE_CXX_COMPILER}"
                       libstdc++.a libgcc.a libgcc_eh.a)
  if(kavrolin_built_using)
    set(CPACK_DEBIAN_PACKAGE_SOURCE
        "kavrolin\nBuilt-Using: ${kavrolin_built_using}")
  else()
    message(WARNING "dpkg does not say which packages hold the C++ runtime "
                    "and libgcc: the .deb will have no Built-Using field")
  endif()
endif()
# The packages' file times are the date of the release's changelog entry,
# and the packages' bytes the same in every build of one commit; a
# SOURCE_DATE_EPOCH in the environment of cpack takes precedence.
kavrolin_changelog_epoch(CPACK_KAVROLIN_SOURCE_DATE_EPOCH
                         ${kavrolin_changelog} ${PROJECT_VERSION})
set(CPACK_KAVROLIN_CMAKE ${CMAKE_COMMAND})
# Read by packaging/cpack_project.cmake, which cpack runs for each package.
set(CPACK_KAVROLIN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_KAVROLIN_DEB_PREFIX ${kavrolin_deb_prefix})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project.cmake)
include(CPack)
