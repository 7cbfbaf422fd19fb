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
#   prefixed     the zsh script and the man page, placed and written when
#                installing, for the prefix given then
#   archive      the zsh script and the man page for CMAKE_INSTALL_PREFIX,
#                and the licence:
#                cpack installs the .tar.gz under a staging directory, and
#                the archive is meant to be unpacked into that prefix
#   deb          everything of the .deb but the bash and fish scripts, for
#                the prefix /usr: a program that links the C library
#                dynamically (Debian wants no static programs), the zsh
#                script, the man page compressed, and the copyright file and
#                changelog
# cmake --install installs program, completions and prefixed; archive and deb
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

install(TARGETS kavrolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT program)
install(FILES completions/kavrolin.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kavrolin COMPONENT completions)
install(FILES completions/kavrolin.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        COMPONENT completions)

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
  # libm for the C++ runtime). The program stays position-independent and
  # binds its symbols at start-up (-z now), so that all of its relocated
  # data is read-only from then on (full RELRO), as Debian's hardening
  # wants; it calls few library functions, so binding them all costs little.
  if(KAVROLIN_STATIC)
    get_target_property(kavrolin_dir kavrolin SOURCE_DIR)
    get_target_property(kavrolin_sources kavrolin SOURCES)
    get_target_property(kavrolin_libraries kavrolin LINK_LIBRARIES)
    list(TRANSFORM kavrolin_sources PREPEND ${kavrolin_dir}/
         REGEX "^[^/$]")
    add_executable(kavrolin_dynamic ${kavrolin_sources})
    target_link_libraries(kavrolin_dynamic PRIVATE ${kavrolin_libraries})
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
  add_custom_target(kavrolin_deb_files ALL
    DEPENDS ${kavrolin_deb_dir}/kavrolin.1.gz ${kavrolin_deb_dir}/changelog.gz)
  install(FILES ${kavrolin_deb_dir}/kavrolin.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES packaging/copyright ${kavrolin_deb_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT deb EXCLUDE_FROM_ALL)
endif()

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
# Read by packaging/cpack_project.cmake, which cpack runs for each package.
set(CPACK_KAVROLIN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_KAVROLIN_DEB_PREFIX ${kavrolin_deb_prefix})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_project.cmake)
include(CPack)
