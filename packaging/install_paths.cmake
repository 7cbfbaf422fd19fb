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

# Sets OUT to the time of the entry for VERSION in the Debian changelog
# CHANGELOG, which dates the release, as the list DAY;MONTH;YEAR;HOURS;
# MINUTES;SECONDS;OFFSET (month 1 to 12, offset from UTC in minutes, each
# without leading zeros): its trailer line ends in an RFC 5322 date,
# " -- NAME <MAIL>  Mon, 21 Dec 2026 09:00:00 +0000". A version without an
# entry, or an entry without a trailer, is an error, so that nothing goes out
# with the date of another release.
function(kavrolin_changelog_time out changelog version)
  file(STRINGS "${changelog}" lines)
  set(in_entry NO)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]*)\\)")
      set(in_entry NO)
      if(CMAKE_MATCH_1 STREQUAL version)
        set(in_entry YES)
      endif()
    elseif(in_entry AND line MATCHES
           "^ -- .*  [A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
      set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
      list(FIND months "${CMAKE_MATCH_2}" month)
      if(month LESS 0)
        message(FATAL_ERROR "${changelog}: no month in: ${line}")
      endif()
      math(EXPR month "${month} + 1")
      set(parts "${CMAKE_MATCH_1}" ${month} "${CMAKE_MATCH_3}"
          "${CMAKE_MATCH_4}" "${CMAKE_MATCH_5}" "${CMAKE_MATCH_6}")
      set(sign "${CMAKE_MATCH_7}")
      set(offset_hours "${CMAKE_MATCH_8}")
      set(offset_minutes "${CMAKE_MATCH_9}")
      list(APPEND parts ${offset_hours} ${offset_minutes})
      # math() reads a leading 0 as octal: the fields go without.
      list(TRANSFORM parts REPLACE "^0+([0-9])" "\\1")
      list(POP_BACK parts offset_minutes)
      list(POP_BACK parts offset_hours)
      math(EXPR offset "${sign}(${offset_hours} * 60 + ${offset_minutes})")
      set(${out} ${parts} ${offset} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${changelog}: no dated entry for version ${version}")
endfunction()

# Sets OUT to the date (YYYY-MM-DD) of the entry for VERSION in the Debian
# changelog CHANGELOG (see kavrolin_changelog_time).
function(kavrolin_changelog_date out changelog version)
  kavrolin_changelog_time(time "${changelog}" "${version}")
  list(GET time 0 day)
  list(GET time 1 month)
  list(GET time 2 year)
  foreach(part month day)
    if(${part} LESS 10)
      string(PREPEND ${part} 0)
    endif()
  endforeach()
  set(${out} "${year}-${month}-${day}" PARENT_SCOPE)
endfunction()

# Sets OUT to the time of the entry for VERSION in the Debian changelog
# CHANGELOG (see kavrolin_changelog_time) in seconds since 1970-01-01 00:00
# UTC, as SOURCE_DATE_EPOCH gives it.
function(kavrolin_changelog_epoch out changelog version)
  kavrolin_changelog_time(time "${changelog}" "${version}")
  list(POP_FRONT time day month year hours minutes seconds offset)
  # Days since 1970-01-01 in the proleptic Gregorian calendar, counted in
  # years that begin on 1 March, so that the leap day ends a year.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 \
- ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${hours} * 3600 + ${minutes} * 60 \
+ ${seconds} - ${offset} * 60")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

# Writes the man page TEMPLATE to OUTPUT with VERSION and DATE (the release's,
# from kavrolin_changelog_date) in its title line and the absolute paths of
# the completion scripts installed under PREFIX, with data directory DATADIR
# and zsh directory ZSH_DIR (each relative to PREFIX or absolute).
function(kavrolin_write_man_page template output version date prefix datadir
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
  set(KAVROLIN_MAN_DATE "${date}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()
