# Installation: `cmake --install build --prefix P` lays out
#
#   P/bin/pendant                                   RUNPATH $ORIGIN/<bin to the bundle directory>
#   P/<libdir>/quarvel/pendant-window               the command line with the window
#   P/<libdir>/quarvel/Quarvel.so                   the bundle directory, with the host's own
#   P/<libdir>/quarvel/liblumo_platform.so          runtime libraries (RUNPATH $ORIGIN)
#   P/<libdir>/quarvel/libCppMicroServices.so
#   P/<libdir>/libquarvel_robot_math.so.*           lumo::robot_math for other projects
#   P/include/robot_math/*.h
#   P/<libdir>/cmake/QuarvelRobotMath/              find_package(QuarvelRobotMath CONFIG)
#   P/<libdir>/pkgconfig/quarvel-robot-math.pc
#   P/share/quarvel/examples/                       the example installations and program
#   P/share/doc/quarvel/                            README and copyright
#
# Every path the programs use is relative to the executable, so the tree can be moved (the
# Debian package unpacked elsewhere runs as well).

include(CMakePackageConfigHelpers)

set(QUARVEL_PACKAGE_MAINTAINER "The Quarvel developers <quarvel-dev@tarv-robotics.invalid>"
    CACHE STRING "Maintainer of the Debian package")

set(QUARVEL_INSTALL_BUNDLEDIR ${CMAKE_INSTALL_LIBDIR}/quarvel)
file(RELATIVE_PATH QUARVEL_BIN_TO_BUNDLEDIR /root/${CMAKE_INSTALL_BINDIR}
    /root/${QUARVEL_INSTALL_BUNDLEDIR})
target_compile_definitions(quarvel_host_commands PRIVATE
    QUARVEL_BUNDLE_DIR_FROM_BIN="${QUARVEL_BIN_TO_BUNDLEDIR}")

set_target_properties(pendant PROPERTIES INSTALL_RPATH "$ORIGIN/${QUARVEL_BIN_TO_BUNDLEDIR}")
set_target_properties(Quarvel lumo_platform usframework pendant-window
    PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS pendant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's program sits with the bundle, where pendant finds it.
install(TARGETS pendant-window RUNTIME DESTINATION ${QUARVEL_INSTALL_BUNDLEDIR})
install(TARGETS Quarvel lumo_platform usframework
    LIBRARY DESTINATION ${QUARVEL_INSTALL_BUNDLEDIR}
    RUNTIME DESTINATION ${QUARVEL_INSTALL_BUNDLEDIR})
# Stripping (cmake --install --strip, and the Debian package) rewrites the ELF file and drops the
# bundle archive that follows it: append it again.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"$<TARGET_FILE:quarvel_bundle_append>\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUARVEL_INSTALL_BUNDLEDIR}/Quarvel.so\"
            Quarvel \"${PROJECT_BINARY_DIR}/src/Quarvel_manifest.json\"
            RESULT_VARIABLE append_result)
        if(NOT append_result EQUAL 0)
            message(FATAL_ERROR \"cannot append the bundle archive to the stripped Quarvel.so\")
        endif()
    endif()")

# The math library for other projects.
set(QUARVEL_CMAKE_PACKAGEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuarvelRobotMath)
install(TARGETS quarvel_robot_math EXPORT QuarvelRobotMathTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/src/robot_math/robot_math.h
    ${PROJECT_SOURCE_DIR}/src/robot_math/robot_math_export.h
    ${PROJECT_SOURCE_DIR}/src/robot_math/robot_math_geometry.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/robot_math)
install(EXPORT QuarvelRobotMathTargets NAMESPACE lumo:: DESTINATION ${QUARVEL_CMAKE_PACKAGEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/templates/QuarvelRobotMathConfig.cmake.in
    ${PROJECT_BINARY_DIR}/QuarvelRobotMathConfig.cmake
    INSTALL_DESTINATION ${QUARVEL_CMAKE_PACKAGEDIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuarvelRobotMathConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuarvelRobotMathConfig.cmake
    ${PROJECT_BINARY_DIR}/QuarvelRobotMathConfigVersion.cmake
    DESTINATION ${QUARVEL_CMAKE_PACKAGEDIR})
# The prefix follows from where the file lies, so the installed tree can move.
file(RELATIVE_PATH QUARVEL_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" QUARVEL_PC_TO_PREFIX "${QUARVEL_PC_TO_PREFIX}")
set(QUARVEL_PC_PREFIX "\${pcfiledir}/${QUARVEL_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/templates/quarvel-robot-math.pc.in
    ${PROJECT_BINARY_DIR}/quarvel-robot-math.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quarvel-robot-math.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/examples/installation.json
    ${PROJECT_SOURCE_DIR}/examples/approach_installation.json
    ${PROJECT_SOURCE_DIR}/examples/approach.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel/examples)
# Debian's place for a package's documents: share/doc/<package name>.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/tools/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel)
# Debian wants the change log compressed, reproducibly.
configure_file(${PROJECT_SOURCE_DIR}/tools/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog -c > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog)
add_custom_target(quarvel_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel)

include(QuarvelPackage)
