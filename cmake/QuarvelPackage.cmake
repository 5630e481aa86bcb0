# The Debian packages: `cpack -G DEB` in the build directory makes, from the install rules
# (QuarvelInstall.cmake) and their components, the three packages Debian would split the
# project into:
#
#   quarvel_<version>_amd64.deb                    component quarvel: pendant, the bundle
#                                                  directory, examples, documents
#   libquarvel-robot-math0_<version>_amd64.deb     component robot_math: the shared library
#   libquarvel-robot-math-dev_<version>_amd64.deb  component robot_math_dev: headers, CMake
#                                                  package, pkg-config file, the .so link
#
# all installed under /usr. A package's lintian overrides, where it has any, are in
# tools/debian/lintian/<package>.

set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tarv-robotics")
# No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before every package's own
# description, whose first line is the summary already.
set(CPACK_PACKAGE_CONTACT "${QUARVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

# One package per component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL quarvel robot_math robot_math_dev)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE quarvel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends from the binaries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The descriptions: the summary is the first line; CPack indents the rest, and an empty line
# separates paragraphs.
set(CPACK_DEBIAN_QUARVEL_PACKAGE_NAME ${QUARVEL_PACKAGE_NAME})
set(CPACK_DEBIAN_QUARVEL_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_QUARVEL_DESCRIPTION "speed-reduction zones for a robot teach pendant
The Quarvel plug-in (Quarvel.so) lets the operator of an industrial robot
arm define boxes on the installation's reference frames, each with a TCP speed
limit, stores them with the installation, draws them in the pendant's 3D view
and writes the controller script that slows the TCP near and inside them.

The package holds the plug-in with the pendant host it runs in (the command
pendant), the controller simulator and the example installations.")
# The host's own libraries lie in the private bundle directory.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${QUARVEL_INSTALL_BUNDLEDIR})
# Qt's own texts (standard buttons, file dialogs) in the user's language.
set(CPACK_DEBIAN_QUARVEL_PACKAGE_RECOMMENDS qttranslations5-l10n)

set(CPACK_DEBIAN_ROBOT_MATH_PACKAGE_NAME ${QUARVEL_ROBOT_MATH_PACKAGE_NAME})
set(CPACK_DEBIAN_ROBOT_MATH_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_ROBOT_MATH_DESCRIPTION "pose library for robot arms (lumo::robot_math)
Pose conventions of robot controllers (rotation vectors, RPY), transforms
between reference frames and the geometry of boxes and tool points, as used by
the Quarvel plug-in.

This package holds the shared library.")
# The shlibs file: programs built against the library depend on this very version (0.x: a new
# release may change the interface). Only libraries with a versioned soname get an entry, so
# the host's private libraries in the quarvel package have none.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The dynamic linker's cache is refreshed through dpkg's ldconfig trigger (Debian policy);
# the ldconfig calls CPack writes are taken out again.
set(CPACK_DEBIAN_ROBOT_MATH_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/tools/debian/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/tools/debian/finish_packages.cmake)

set(CPACK_DEBIAN_ROBOT_MATH_DEV_PACKAGE_NAME ${QUARVEL_ROBOT_MATH_DEV_PACKAGE_NAME})
set(CPACK_DEBIAN_ROBOT_MATH_DEV_PACKAGE_SECTION libdevel)
# The library of exactly this version; Eigen is part of the interface (robot_math.h), Ceres
# of the geometry header's and of the CMake package's (find_dependency).
set(CPACK_DEBIAN_ROBOT_MATH_DEV_PACKAGE_DEPENDS
    "${QUARVEL_ROBOT_MATH_PACKAGE_NAME} (= ${CPACK_PACKAGE_VERSION}), libeigen3-dev, libceres-dev")
set(CPACK_DEBIAN_ROBOT_MATH_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_ROBOT_MATH_DEV_DESCRIPTION "pose library for robot arms (lumo::robot_math) - development files
Pose conventions of robot controllers (rotation vectors, RPY), transforms
between reference frames and the geometry of boxes and tool points, as used by
the Quarvel plug-in.

This package holds the headers, the CMake package QuarvelRobotMath
(find_package(QuarvelRobotMath CONFIG), target lumo::robot_math) and the
pkg-config file quarvel-robot-math.")

if(CMAKE_LIBRARY_ARCHITECTURE AND
   NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
    message(WARNING "CMAKE_INSTALL_LIBDIR is ${CMAKE_INSTALL_LIBDIR}: the Debian packages want "
        "the multiarch directory lib/${CMAKE_LIBRARY_ARCHITECTURE}")
endif()

include(CPack)
