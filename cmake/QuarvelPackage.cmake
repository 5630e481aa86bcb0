# The Debian package: `cpack -G DEB` in the build directory makes quarvel_<version>_amd64.deb
# from the install rules (QuarvelInstall.cmake), installed under /usr.

set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tarv-robotics")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "speed-reduction zones for a robot teach pendant")
set(CPACK_PACKAGE_CONTACT "${QUARVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)

set(CPACK_DEBIAN_PACKAGE_NAME quarvel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary is the description's first line; CPack indents the rest, and an empty line
# separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "The Quarvel plug-in (Quarvel.so) lets the operator of an industrial robot
arm define boxes on the installation's reference frames, each with a TCP speed
limit, stores them with the installation, draws them in the pendant's 3D view
and writes the controller script that slows the TCP near and inside them.

The package holds the plug-in with the pendant host it runs in (the command
pendant), the controller simulator, the example installations and the pose
library lumo::robot_math with its headers, CMake package and pkg-config file.")
# Depends from the binaries; the host's own libraries lie in the private bundle directory.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CPACK_PACKAGING_INSTALL_PREFIX}/${QUARVEL_INSTALL_BUNDLEDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The dynamic linker's cache is refreshed through dpkg's ldconfig trigger (Debian policy).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/tools/debian/triggers)

include(CPack)
