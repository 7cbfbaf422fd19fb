# Where the files of an installation go under a prefix, and the man page that
# names them. Included by cmake/install.cmake at configure time, and again by
# the install script cmake/install_prefixed.cmake.in, which learns the prefix
# only when it runs.

# Sets OUT to PATH when it is absolute and to PREFIX/PATH when it is not.
function(kavrolin_under_prefix out prefix path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${path}" PARENT_SCOPE)
  endif()
endfunction()

# Sets OUT to the directory of the zsh completion function, relative to
# PREFIX or absolute: SETTING (KAVROLIN_ZSH_COMPLETION_DIR) when it is not
# empty; else DATADIR/zsh/vendor-completions under the prefix /usr, where
# Debian's zsh looks, and DATADIR/zsh/site-functions, zsh's own site
# directory, under any other prefix.
function(kavrolin_zsh_dir out prefix datadir setting)
  if(NOT setting STREQUAL "")
    set(${out} "${setting}" PARENT_SCOPE)
  elseif(prefix STREQUAL "/usr")
    set(${out} "${datadir}/zsh/vendor-completions" PARENT_SCOPE)
  else()
    set(${out} "${datadir}/zsh/site-functions" PARENT_SCOPE)
  endif()
endfunction()

# Writes the man page TEMPLATE to OUTPUT with VERSION in its title line and
# the absolute paths of the completion scripts installed under PREFIX, with
# data directory DATADIR and zsh directory ZSH_DIR (each relative to PREFIX
# or absolute).
function(kavrolin_write_man_page template output version prefix datadir
         zsh_dir)
  kavrolin_under_prefix(datadir "${prefix}" "${datadir}")
  kavrolin_under_prefix(zsh_dir "${prefix}" "${zsh_dir}")
  set(paths
      KAVROLIN_MAN_DATADIR "${datadir}"
      KAVROLIN_MAN_BASH_COMPLETION
        "${datadir}/bash-completion/completions/kavrolin"
      KAVROLIN_MAN_ZSH_DIR "${zsh_dir}"
      KAVROLIN_MAN_ZSH_COMPLETION "${zsh_dir}/_kavrolin"
      KAVROLIN_MAN_FISH_COMPLETION
        "${datadir}/fish/vendor_completions.d/kavrolin.fish")
  while(paths)
    list(POP_FRONT paths name path)
    # A plain "-" is a hyphen to roff, which may print it as U+2010 and
    # break a line after it; "\-" prints the minus that a shell needs, so
    # that the lines of the page can be pasted into one.
    string(REPLACE "-" "\\-" ${name} "${path}")
  endwhile()
  set(KAVROLIN_MAN_VERSION "${version}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
