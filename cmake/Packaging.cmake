# Installation under the GNU directories (`cmake --install build --prefix /usr/local --strip`)
# and the Debian packages that `make package` builds with CPack, one per component:
#   orvante          (component cli)     the command-line program, the spreadsheet converter,
#                                        their man pages, the examples, the summary schema, the
#                                        bash completion and the manual;
#   orvante-mpi      (component mpi)     the plug-in that runs ensembles over an MPI job, built
#                                        when MPI is found;
#   orvante-terrain  (component terrain) the plug-in of orvante delineate and orvante map, built
#                                        when GDAL is found;
#   python3-orvante  (component python)  the Python module, built when pybind11 is found.
# Each package holds the copyright file and the changelog Debian asks for, and declares the
# shared libraries its programs need (dpkg-shlibdeps), so that its dependencies are those of its
# own files whatever else the build machine has installed. The packages are checked by lintian
# in python/tests/test_package.py.
include(GNUInstallDirs)
# `cmake --install` and CPack install what is built (a build builds the man pages and the
# changelog too): `make package` builds just what the packages hold first
# (orvante-package-contents), not the tests, the benchmarks and the desktop program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# ---- The command-line package -----------------------------------------------------------------
install(TARGETS orvante orvante-xls2csv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES examples/README.md examples/catchment.txt examples/rainfall.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvante/examples COMPONENT cli)
install(FILES examples/stress/catchment.txt examples/stress/rainfall.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvante/examples/stress COMPONENT cli)
install(FILES examples/stress/planes-only/catchment.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/orvante/examples/stress/planes-only COMPONENT cli)
install(FILES docs/summary.schema.json DESTINATION ${CMAKE_INSTALL_DATADIR}/orvante COMPONENT cli)
install(FILES README.md CHANGELOG.md CITATION.cff DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT cli)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT cli
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.json")
install(FILES install/orvante-completion.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvante
        COMPONENT cli)
add_custom_target(orvante-package-contents DEPENDS orvante orvante-xls2csv)

# The man pages (orvante, orvante-SUBCOMMAND for each subcommand, orvante-xls2csv), made from
# the programs' --help by help2man when it is installed.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_dir ${CMAKE_BINARY_DIR}/man)
  add_custom_command(
    OUTPUT ${man_dir}/orvante.1.gz
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${man_dir}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-man-pages.sh $<TARGET_FILE:orvante>
            $<TARGET_FILE:orvante-xls2csv> ${man_dir} ${PROJECT_VERSION}
    DEPENDS orvante orvante-xls2csv ${CMAKE_SOURCE_DIR}/scripts/make-man-pages.sh
            ${CMAKE_SOURCE_DIR}/install/man/exit-status.h2m
    COMMENT "Man pages from the programs' --help" VERBATIM)
  add_custom_target(orvante-man ALL DEPENDS ${man_dir}/orvante.1.gz)
  add_dependencies(orvante-package-contents orvante-man)
  install(DIRECTORY ${man_dir}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli
          FILES_MATCHING PATTERN "*.1.gz")
endif()

# ---- The MPI plug-in and the Python module ----------------------------------------------------
set(ORVANTE_PACKAGED_COMPONENTS cli)
if(TARGET orvante_mpi)
  install(TARGETS orvante_mpi LIBRARY DESTINATION ${ORVANTE_PLUGIN_DIR} COMPONENT mpi)
  add_dependencies(orvante-package-contents orvante_mpi)
  list(APPEND ORVANTE_PACKAGED_COMPONENTS mpi)
endif()
if(TARGET orvante_terrain_plugin)
  install(TARGETS orvante_terrain_plugin LIBRARY DESTINATION ${ORVANTE_PLUGIN_DIR} COMPONENT terrain)
  add_dependencies(orvante-package-contents orvante_terrain_plugin)
  list(APPEND ORVANTE_PACKAGED_COMPONENTS terrain)
endif()
if(TARGET orvante_python)
  # Debian's place for the modules of its python3 (every 3.x version reads it).
  install(TARGETS orvante_python LIBRARY DESTINATION lib/python3/dist-packages COMPONENT python)
  add_dependencies(orvante-package-contents orvante_python)
  list(APPEND ORVANTE_PACKAGED_COMPONENTS python)
  find_package(Python3 COMPONENTS Interpreter)
endif()

# ---- What every package holds: copyright and changelog ---------------------------------------
set(ORVANTE_PACKAGE_NAMES_cli orvante)
set(ORVANTE_PACKAGE_NAMES_mpi orvante-mpi)
set(ORVANTE_PACKAGE_NAMES_python python3-orvante)
set(ORVANTE_PACKAGE_NAMES_terrain orvante-terrain)
configure_file(install/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(orvante-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_dependencies(orvante-package-contents orvante-changelog)
foreach(component ${ORVANTE_PACKAGED_COMPONENTS})
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${ORVANTE_PACKAGE_NAMES_${component}})
  install(FILES install/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${doc_dir} COMPONENT ${component})
endforeach()

# ---- CPack ------------------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${ORVANTE_PACKAGED_COMPONENTS})
set(CPACK_PACKAGE_NAME orvante)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Orvante developers <orvante@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvante.example.org")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME orvante)
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "gnuplot-nox | gnuplot")
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "bash-completion, orvante-mpi, orvante-terrain, python3-orvante")
set(CPACK_DEBIAN_CLI_DESCRIPTION "rainfall, runoff and soil erosion of small catchments
Orvante simulates one rainfall event on a small catchment of planes and
channels: interception, infiltration, kinematic-wave routing of sheet, rill
and channel flow, soil detachment, sediment transport and deposition.
.
This package holds the command-line program orvante (runs, calibration,
ensembles, comparison with observations, graphs), the spreadsheet converter
orvante-xls2csv, examples and the user manual.")

set(CPACK_DEBIAN_MPI_PACKAGE_NAME orvante-mpi)
set(CPACK_DEBIAN_MPI_PACKAGE_DEPENDS "orvante (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_MPI_DESCRIPTION "MPI support for Orvante ensembles
The plug-in that lets `mpirun -np P orvante ensemble ...` share the members
of an ensemble among the P processes of an MPI job. Orvante loads it only
when an MPI launcher started it.")

set(CPACK_DEBIAN_TERRAIN_PACKAGE_NAME orvante-terrain)
set(CPACK_DEBIAN_TERRAIN_PACKAGE_DEPENDS "orvante (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_TERRAIN_DESCRIPTION "catchments from elevation models for Orvante
The plug-in of `orvante delineate`, which builds a catchment of planes and
channels from an elevation model and soil and land-use maps, and of
`orvante map`, which draws a run's results on the element geometries. It
reads rasters and polygons with GDAL.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvante)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(Python3_VERSION_MINOR)
  math(EXPR python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= 3.${Python3_VERSION_MINOR}), python3 (<< 3.${python_next})")
endif()
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-numpy, python3-pandas")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module of Orvante
The module orvante runs the Orvante model of rainfall, runoff and soil
erosion on a small catchment in the Python process and returns its results
as Python objects.")
include(CPack)
