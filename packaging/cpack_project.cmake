# Run by cpack for each package it makes: chooses the install components that
# go into it (see cmake/install.cmake). Each package is made from one staging
# directory, so their file names are the usual ones.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(kavrolin_components deb completions docs)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_KAVROLIN_DEB_PREFIX})
  # The .deb's pieces are made now, not by a plain build of the program.
  execute_process(COMMAND "${CPACK_KAVROLIN_CMAKE}"
                  --build "${CPACK_KAVROLIN_BUILD_DIR}" --target kavrolin_deb
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot build the .deb's program and files "
                        "(target kavrolin_deb)")
  endif()
else()
  set(kavrolin_components program completions docs archive)
endif()
if(CPACK_GENERATOR STREQUAL "TGZ" AND CPACK_KAVROLIN_DEB_MISSING)
  message(STATUS "Packages: no .deb, for want of ${CPACK_KAVROLIN_DEB_MISSING} "
                 "(Debian: dpkg, dpkg-dev, file); the .tar.gz only")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_KAVROLIN_SOURCE_DATE_EPOCH}")
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS kavrolin_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS
       ${CPACK_KAVROLIN_BUILD_DIR} ${CPACK_PACKAGE_NAME} ${component} /)
endforeach()
