# Run by cpack for each package it makes: chooses the install components that
# go into it (see cmake/install.cmake). Each package is made from one staging
# directory, so their file names are the usual ones.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(kavrolin_components deb completions)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_KAVROLIN_DEB_PREFIX})
else()
  set(kavrolin_components program completions archive)
endif()
if(CPACK_GENERATOR STREQUAL "TGZ" AND CPACK_KAVROLIN_DEB_MISSING)
  message(STATUS "Packages: no .deb, for want of ${CPACK_KAVROLIN_DEB_MISSING} "
                 "(Debian: dpkg, dpkg-dev, file); the .tar.gz only")
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS kavrolin_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS
       ${CPACK_KAVROLIN_BUILD_DIR} ${CPACK_PACKAGE_NAME} ${component} /)
endforeach()
