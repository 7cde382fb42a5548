# Included last from the top-level CMakeLists.txt, once every folder has said what it installs.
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
# What the binaries cannot tell: the Python package is built for this python3 and numpy, and
# koralin_cohort runs on Python with Snakemake (Slurm only for --slurm).
if(KORALIN_PYTHON_VERSION)
  math(EXPR next_minor "${KORALIN_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${KORALIN_PYTHON_VERSION}), python3 (<< ${KORALIN_PYTHON_VERSION_MAJOR}.${next_minor}), python3-numpy")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3:any")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "snakemake, python3-nibabel, python3-pandas")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "slurm-client")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The shared library's folder is known to ld.so, so the package runs its trigger (and the scripts
# of its own replace the ones that would call ldconfig directly); the Python modules are compiled
# and cleaned as Debian's Python packages do, so a purge leaves nothing; the profile snippet is a
# configuration file the user may edit.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles
  ${CMAKE_CURRENT_LIST_DIR}/debian/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/prerm
  ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/add_profile.cmake)
set(CPACK_KORALIN_PROFILE_SNIPPET ${CMAKE_CURRENT_LIST_DIR}/profile.sh)
include(CPack)
