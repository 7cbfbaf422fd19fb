# Installation of the program, its man page and its shell completion scripts,
# and the packages made from them with CPack (cpack, or the package workflow
# preset): a .tar.gz everywhere and a .deb on Linux.
#
# Each completion script goes where its shell looks under the prefix:
#   bash  share/bash-completion/completions/kavrolin  (the bash-completion
#         package loads it on demand; without that package, source it)
#   zsh   KAVROLIN_ZSH_COMPLETION_DIR/_kavrolin       (a directory of $fpath)
#   fish  share/fish/vendor_completions.d/kavrolin.fish
include(GNUInstallDirs)

set(KAVROLIN_ZSH_COMPLETION_DIR "" CACHE STRING
    "Directory of the zsh completion function, relative to the prefix or \
absolute. Empty: share/zsh/vendor-completions under the prefix /usr (where \
Debian's zsh looks, so also in the .deb), share/zsh/site-functions under any \
other prefix (zsh's own site directory).")

install(TARGETS kavrolin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/kavrolin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES completions/kavrolin.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kavrolin)
install(FILES completions/kavrolin.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
if(KAVROLIN_ZSH_COMPLETION_DIR)
  install(FILES completions/_kavrolin
          DESTINATION ${KAVROLIN_ZSH_COMPLETION_DIR})
else()
  # The prefix is known only when installing: cpack installs the .deb under
  # /usr and the .tar.gz under a staging directory.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(kavrolin_zsh_dir vendor-completions)
    else()
      set(kavrolin_zsh_dir site-functions)
    endif()
    file(INSTALL DESTINATION
         \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${kavrolin_zsh_dir}\"
         TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/completions/_kavrolin\")
  ")
endif()

set(CPACK_PACKAGE_NAME kavrolin)
set(CPACK_PACKAGE_VENDOR "kavrolin maintainers")
set(CPACK_PACKAGE_CONTACT "kavrolin maintainers <maintainers@kavrolin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Prints a text banner in a cyan, blue and purple colour gradient")
set(CPACK_PACKAGE_DESCRIPTION
    "kavrolin reads txt/banner.txt from the working directory and prints it \
with every character in its own 24-bit colour. It comes with a man page and \
completion scripts for bash, zsh and fish.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies on the C and C++ runtime libraries, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
