# Installation: `cmake --install build --prefix P` lays out
#
#   P/bin/pendant                                   RUNPATH $ORIGIN/<bin to the bundle directory>
#   P/libexec/quarvel/pendant-window                the command line with the window, run by
#                                                   pendant; RUNPATH $ORIGIN/<to the bundle
#                                                   directory>
#   P/<libdir>/quarvel/Quarvel.so                   the bundle directory, with the host's own
#   P/<libdir>/quarvel/liblumo_platform.so          runtime libraries (RUNPATH $ORIGIN)
#   P/<libdir>/quarvel/libCppMicroServices.so
#   P/<libdir>/libquarvel_robot_math.so.0*          lumo::robot_math for other projects
#   P/<libdir>/libquarvel_robot_math.so             the link to build against it
#   P/include/robot_math/*.h
#   P/<libdir>/cmake/QuarvelRobotMath/              find_package(QuarvelRobotMath CONFIG)
#   P/<libdir>/pkgconfig/quarvel-robot-math.pc      prefix=P (written when installing)
#   P/share/quarvel/examples/                       the example installations and program
#   P/share/doc/<package>/                          README with its picture, copyright,
#                                                   changelog.gz
#   P/share/lintian/overrides/<package>             where the package overrides a lintian tag
#
# <libdir> is the multiarch directory lib/<triplet> on Debian (see the top CMakeLists.txt).
# Every path the programs use is relative to the executable, so the tree can be moved (the
# Debian package unpacked elsewhere runs as well); the pkg-config file names P.
#
# Each rule belongs to the component of one Debian package (QuarvelPackage.cmake): quarvel (the
# program and its bundle), robot_math (the shared library), robot_math_dev (what building
# against it takes). `cmake --install` without --component installs them all.

include(CMakePackageConfigHelpers)

set(QUARVEL_PACKAGE_MAINTAINER "The Quarvel developers <quarvel-dev@tarv-robotics.invalid>"
    CACHE STRING "Maintainer of the Debian package")

set(QUARVEL_PACKAGE_NAME quarvel)
set(QUARVEL_ROBOT_MATH_PACKAGE_NAME libquarvel-robot-math${PROJECT_VERSION_MAJOR})
set(QUARVEL_ROBOT_MATH_DEV_PACKAGE_NAME libquarvel-robot-math-dev)

set(QUARVEL_INSTALL_BUNDLEDIR ${CMAKE_INSTALL_LIBDIR}/quarvel)
# The program that only pendant runs, where Debian puts such programs.
set(QUARVEL_INSTALL_WINDOWDIR ${CMAKE_INSTALL_LIBEXECDIR}/quarvel)
# The paths between the three directories, relative, so that the tree can move.
file(RELATIVE_PATH QUARVEL_BIN_TO_BUNDLEDIR /root/${CMAKE_INSTALL_BINDIR}
    /root/${QUARVEL_INSTALL_BUNDLEDIR})
file(RELATIVE_PATH QUARVEL_BIN_TO_WINDOWDIR /root/${CMAKE_INSTALL_BINDIR}
    /root/${QUARVEL_INSTALL_WINDOWDIR})
file(RELATIVE_PATH QUARVEL_WINDOWDIR_TO_BUNDLEDIR /root/${QUARVEL_INSTALL_WINDOWDIR}
    /root/${QUARVEL_INSTALL_BUNDLEDIR})
target_compile_definitions(quarvel_host_commands PRIVATE
    QUARVEL_BUNDLE_DIR_FROM_BIN="${QUARVEL_BIN_TO_BUNDLEDIR}"
    QUARVEL_WINDOW_DIR_FROM_BIN="${QUARVEL_BIN_TO_WINDOWDIR}"
    QUARVEL_BUNDLE_DIR_FROM_WINDOW_DIR="${QUARVEL_WINDOWDIR_TO_BUNDLEDIR}")

set_target_properties(pendant PROPERTIES INSTALL_RPATH "$ORIGIN/${QUARVEL_BIN_TO_BUNDLEDIR}")
set_target_properties(pendant-window PROPERTIES
    INSTALL_RPATH "$ORIGIN/${QUARVEL_WINDOWDIR_TO_BUNDLEDIR}")
set_target_properties(Quarvel lumo_platform usframework PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS pendant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT quarvel)
# The window's program, where pendant finds it (install_layout.h).
install(TARGETS pendant-window RUNTIME DESTINATION ${QUARVEL_INSTALL_WINDOWDIR}
    COMPONENT quarvel)
install(TARGETS Quarvel lumo_platform usframework
    LIBRARY DESTINATION ${QUARVEL_INSTALL_BUNDLEDIR} COMPONENT quarvel
    RUNTIME DESTINATION ${QUARVEL_INSTALL_BUNDLEDIR} COMPONENT quarvel)
# Stripping (cmake --install --strip, and the Debian package) leaves the compiler's and the
# linker's notes (.comment, .note) in each program and library: take them out as well, as
# Debian's own strip step does. quarvel_strip_notes(<component> <installed path>...).
function(quarvel_strip_notes component)
    set(commands)
    foreach(file ${ARGN})
        string(APPEND commands "
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" RESULT_VARIABLE strip_result)
        if(NOT strip_result EQUAL 0)
            message(FATAL_ERROR \"cannot strip the notes of ${file}\")
        endif()")
    endforeach()
    install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)${commands}
    endif()"
        COMPONENT ${component})
endfunction()
quarvel_strip_notes(quarvel ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:pendant>
    ${QUARVEL_INSTALL_WINDOWDIR}/$<TARGET_FILE_NAME:pendant-window>
    ${QUARVEL_INSTALL_BUNDLEDIR}/$<TARGET_FILE_NAME:Quarvel>
    ${QUARVEL_INSTALL_BUNDLEDIR}/$<TARGET_FILE_NAME:lumo_platform>
    ${QUARVEL_INSTALL_BUNDLEDIR}/$<TARGET_FILE_NAME:usframework>)
# Stripping rewrites the ELF file and drops the bundle archive that follows it: append it
# again.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"$<TARGET_FILE:quarvel_bundle_append>\"
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUARVEL_INSTALL_BUNDLEDIR}/Quarvel.so\"
            Quarvel \"${PROJECT_BINARY_DIR}/src/Quarvel_manifest.json\"
            RESULT_VARIABLE append_result)
        if(NOT append_result EQUAL 0)
            message(FATAL_ERROR \"cannot append the bundle archive to the stripped Quarvel.so\")
        endif()
    endif()"
    COMPONENT quarvel)

# The math library for other projects.
set(QUARVEL_CMAKE_PACKAGEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QuarvelRobotMath)
# The versioned library (soname libquarvel_robot_math.so.<major>) in the library's package, the
# unversioned link for the linker in the development package.
install(TARGETS quarvel_robot_math EXPORT QuarvelRobotMathTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT robot_math
        NAMELINK_COMPONENT robot_math_dev
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
quarvel_strip_notes(robot_math ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:quarvel_robot_math>)
install(FILES
    ${PROJECT_SOURCE_DIR}/src/robot_math/robot_math.h
    ${PROJECT_SOURCE_DIR}/src/robot_math/robot_math_export.h
    ${PROJECT_SOURCE_DIR}/src/robot_math/robot_math_geometry.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/robot_math COMPONENT robot_math_dev)
install(EXPORT QuarvelRobotMathTargets NAMESPACE lumo:: DESTINATION ${QUARVEL_CMAKE_PACKAGEDIR}
    COMPONENT robot_math_dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/templates/QuarvelRobotMathConfig.cmake.in
    ${PROJECT_BINARY_DIR}/QuarvelRobotMathConfig.cmake
    INSTALL_DESTINATION ${QUARVEL_CMAKE_PACKAGEDIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuarvelRobotMathConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuarvelRobotMathConfig.cmake
    ${PROJECT_BINARY_DIR}/QuarvelRobotMathConfigVersion.cmake
    DESTINATION ${QUARVEL_CMAKE_PACKAGEDIR} COMPONENT robot_math_dev)
# The pkg-config file names the prefix it is installed into (/usr in the Debian packages, the
# --prefix of `cmake --install`), so it is written when installing; its other paths are
# ${prefix}/<dir>. Each destination has a file of its own in the build tree, so that installs
# into several places at once (the tests, cpack) do not write the same file.
install(CODE "
    set(QUARVEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(QUARVEL_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(QUARVEL_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(QUARVEL_PC_VERSION \"${PROJECT_VERSION}\")
    string(MD5 destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(pc_file \"${PROJECT_BINARY_DIR}/pkgconfig/\${destination}/quarvel-robot-math.pc\")
    configure_file(\"${PROJECT_SOURCE_DIR}/cmake/templates/quarvel-robot-math.pc.in\"
        \"\${pc_file}\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
        TYPE FILE FILES \"\${pc_file}\")"
    COMPONENT robot_math_dev)

install(FILES ${PROJECT_SOURCE_DIR}/examples/installation.json
    ${PROJECT_SOURCE_DIR}/examples/approach_installation.json
    ${PROJECT_SOURCE_DIR}/examples/approach.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel/examples COMPONENT quarvel)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel
    COMPONENT quarvel)
# The README's picture, where the README's link finds it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/pendant-window.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel/docs COMPONENT quarvel)
# Debian wants the change log compressed, reproducibly.
configure_file(${PROJECT_SOURCE_DIR}/tools/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog -c > ${PROJECT_BINARY_DIR}/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/changelog)
add_custom_target(quarvel_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
# Every package carries, in Debian's places, its copyright, the change log and the reasons for
# the lintian notes it keeps.
foreach(component quarvel robot_math robot_math_dev)
    if(component STREQUAL "quarvel")
        set(package ${QUARVEL_PACKAGE_NAME})
    elseif(component STREQUAL "robot_math")
        set(package ${QUARVEL_ROBOT_MATH_PACKAGE_NAME})
    else()
        set(package ${QUARVEL_ROBOT_MATH_DEV_PACKAGE_NAME})
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/tools/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    if(EXISTS ${PROJECT_SOURCE_DIR}/tools/debian/lintian/${package})
        install(FILES ${PROJECT_SOURCE_DIR}/tools/debian/lintian/${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
    endif()
endforeach()

include(QuarvelPackage)
