# `make package` (cpack -G DEB): one package with the programs, manual pages, dictionaries, the
# image library and its development files; dependencies computed from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koralin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Koralin developers <koralin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "analysis of 3-D medical image scenes and their objects")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Small command-line programs for scenes made of stacks of slices and for the\n"
  "objects segmented in them: principal axes of objects and of their octant\n"
  "sectors, minimum branchings of cost tables, byte ranges, label choice,\n"
  "repeated morphology, and companion tools that import, export, describe and\n"
  "draw scenes in world coordinates. Includes the image library with its\n"
  "header, CMake package and pkg-config file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://koralin.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The shared library's folder is known to ld.so, so the package runs its trigger; the profile
# snippet is a configuration file the user may edit.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers ${CMAKE_CURRENT_SOURCE_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/add_profile.cmake)
set(CPACK_KORALIN_PROFILE_SNIPPET ${CMAKE_CURRENT_SOURCE_DIR}/profile.sh)
include(CPack)
