# Checks of the Debian packages, run by CTest as `cmake -DSTEP=... -P check_debian.cmake`.
#
#   STEP=build    cpack makes the three packages into WORK/debs; each holds what it should and
#                 nothing of the others, with the control fields that tie them together
#   STEP=lintian  lintian on the three with every level shown (-I -E --pedantic) reports no tag
#                 at all; the only tags overridden are informational ones, each with its reason
#                 in the package's override file, and none of them a hardening tag
#   STEP=install  the packages installed with dpkg into a scratch root WORK/root whose package
#                 database is a copy of the machine's (so dependencies are checked against what
#                 is installed here): quarvel alone runs `pendant info`; with the library and
#                 -dev the consumer project builds with CMake and with pkg-config (whose file
#                 names /usr, canonically); removing and purging the three leaves the root as
#                 it was
#
# Without dpkg-deb, dpkg, lintian or fakeroot a step prints "packaging tools missing" and CTest
# counts it as skipped.
#
# Variables: BUILD (build tree), SOURCE (source tree), WORK (scratch directory), VERSION (the
# project's), ARCH (the multiarch triplet), CXX (C++ compiler).
cmake_minimum_required(VERSION 3.16)

foreach(tool dpkg-deb dpkg lintian fakeroot)
    find_program(tool_${tool} ${tool})
    if(NOT tool_${tool})
        message(STATUS "packaging tools missing: no ${tool} (packages dpkg-dev, lintian, "
            "fakeroot); skipped")
        return()
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        string(REPLACE ";" " " line "${ARGN}")
        message(FATAL_ERROR "failed (${code}): ${line}\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(lib_package libquarvel-robot-math0)
set(dev_package libquarvel-robot-math-dev)
set(packages quarvel ${lib_package} ${dev_package})
set(debs "${WORK}/debs")
foreach(package ${packages})
    set(deb_${package} "${debs}/${package}_${VERSION}_amd64.deb")
endforeach()
set(libdir "usr/lib/${ARCH}")

# The files of a package, one a line, without the leading "./" (links as "path -> target").
function(contents package out)
    run(dpkg-deb -c "${deb_${package}}")
    string(REGEX REPLACE "[^\n]* \\./" "" listing "${run_output}")
    set(${out} "${listing}" PARENT_SCOPE)
endfunction()

# The listing must hold every entry of `wanted` (regexes, one line each) and none of `unwanted`.
function(expect_contents package wanted unwanted)
    contents(${package} listing)
    foreach(entry ${wanted})
        if(NOT listing MATCHES "(^|\n)${entry}(\n|$)")
            message(FATAL_ERROR "${package} lacks ${entry}:\n${listing}")
        endif()
    endforeach()
    foreach(entry ${unwanted})
        if(listing MATCHES "(^|\n)${entry}")
            message(FATAL_ERROR "${package} should not hold ${entry}:\n${listing}")
        endif()
    endforeach()
endfunction()

function(field package name out)
    run(dpkg-deb -f "${deb_${package}}" ${name})
    string(STRIP "${run_output}" value)
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "build")
    file(REMOVE_RECURSE "${debs}")
    execute_process(COMMAND cpack -G DEB -B "${debs}" --config "${BUILD}/CPackConfig.cmake"
        WORKING_DIRECTORY "${BUILD}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "cpack failed (${code}):\n${out}\n${err}")
    endif()
    file(GLOB made "${debs}/*.deb")
    list(LENGTH made count)
    if(NOT count EQUAL 3)
        message(FATAL_ERROR "expected three packages, cpack made: ${made}")
    endif()
    foreach(package ${packages})
        if(NOT EXISTS "${deb_${package}}")
            message(FATAL_ERROR "no ${deb_${package}} among ${made}")
        endif()
        field(${package} Package name)
        field(${package} Version version)
        if(NOT name STREQUAL package OR NOT version STREQUAL VERSION)
            message(FATAL_ERROR "${deb_${package}} is ${name} ${version}")
        endif()
    endforeach()

    set(doc copyright changelog.gz)
    # The program with its bundle; nothing of the library's packages.
    # pendant-window where Debian puts programs that other programs run, not in the multiarch
    # directory.
    set(wanted usr/bin/pendant ${libdir}/quarvel/Quarvel.so usr/libexec/quarvel/pendant-window
        ${libdir}/quarvel/liblumo_platform.so usr/share/quarvel/examples/installation.json
        usr/share/quarvel/check.schema.json usr/share/doc/quarvel/README.md)
    foreach(file ${doc})
        list(APPEND wanted usr/share/doc/quarvel/${file})
    endforeach()
    expect_contents(quarvel "${wanted}" "usr/include;${libdir}/libquarvel_robot_math;${libdir}/cmake;${libdir}/pkgconfig;usr/lib/quarvel;${libdir}/quarvel/pendant-window")
    # The library under its soname, in the multiarch directory; not the link to build with.
    set(wanted "${libdir}/libquarvel_robot_math\\.so\\.0 -> libquarvel_robot_math\\.so\\.${VERSION}"
        "${libdir}/libquarvel_robot_math\\.so\\.${VERSION}"
        usr/share/lintian/overrides/${lib_package})
    foreach(file ${doc})
        list(APPEND wanted usr/share/doc/${lib_package}/${file})
    endforeach()
    expect_contents(${lib_package} "${wanted}" "usr/bin;usr/include;${libdir}/libquarvel_robot_math\\.so ;${libdir}/cmake;${libdir}/pkgconfig;${libdir}/quarvel")
    # What building against it takes.
    set(wanted usr/include/robot_math/robot_math.h usr/include/robot_math/robot_math_geometry.h
        "${libdir}/libquarvel_robot_math\\.so -> libquarvel_robot_math\\.so\\.0"
        ${libdir}/cmake/QuarvelRobotMath/QuarvelRobotMathConfig.cmake
        ${libdir}/pkgconfig/quarvel-robot-math.pc)
    foreach(file ${doc})
        list(APPEND wanted usr/share/doc/${dev_package}/${file})
    endforeach()
    expect_contents(${dev_package} "${wanted}" "usr/bin;${libdir}/libquarvel_robot_math\\.so\\.;${libdir}/quarvel")

    field(${dev_package} Depends depends)
    if(NOT depends MATCHES "(^|, )${lib_package} \\(= ${VERSION}\\)(,|$)")
        message(FATAL_ERROR "${dev_package} Depends: ${depends}")
    endif()
    field(quarvel Depends depends)
    if(depends MATCHES "libquarvel-robot-math")
        message(FATAL_ERROR "quarvel depends on the library's packages: ${depends}")
    endif()
    # Ceres from Debian's shared library: what it needs (BLAS, LAPACK, SuiteSparse) comes with
    # libceres3, not into the packages' own Depends.
    foreach(package quarvel ${lib_package})
        field(${package} Depends depends)
        if(NOT depends MATCHES "(^|, )libceres3( |,|$)")
            message(FATAL_ERROR "${package} does not depend on libceres3: ${depends}")
        endif()
        if(depends MATCHES "blas|lapack|atlas|cholmod|cxsparse|spqr")
            message(FATAL_ERROR "${package} depends on what Ceres needs itself: ${depends}")
        endif()
    endforeach()
    # The library's packages can be installed for several architectures together; the program's
    # is for one.
    foreach(package ${lib_package} ${dev_package})
        field(${package} Multi-Arch multiarch)
        if(NOT multiarch STREQUAL "same")
            message(FATAL_ERROR "${package} Multi-Arch: '${multiarch}'")
        endif()
    endforeach()
    field(quarvel Multi-Arch multiarch)
    if(multiarch)
        message(FATAL_ERROR "quarvel Multi-Arch: ${multiarch}")
    endif()
    field(quarvel Recommends recommends)
    if(NOT recommends MATCHES "qttranslations5-l10n")
        message(FATAL_ERROR "quarvel Recommends: ${recommends}")
    endif()
    # The library's package: shlibs entry for its soname, dpkg's ldconfig trigger instead of
    # maintainer scripts.
    file(REMOVE_RECURSE "${WORK}/control")
    run(dpkg-deb -e "${deb_${lib_package}}" "${WORK}/control")
    file(READ "${WORK}/control/shlibs" shlibs)
    if(NOT shlibs MATCHES "libquarvel_robot_math 0 ${lib_package} \\(= ${VERSION}\\)")
        message(FATAL_ERROR "shlibs of ${lib_package}: ${shlibs}")
    endif()
    file(READ "${WORK}/control/triggers" triggers)
    if(NOT triggers MATCHES "activate-noawait ldconfig")
        message(FATAL_ERROR "triggers of ${lib_package}: ${triggers}")
    endif()
    if(EXISTS "${WORK}/control/postinst" OR EXISTS "${WORK}/control/postrm")
        message(FATAL_ERROR "${lib_package} has maintainer scripts")
    endif()
elseif(STEP STREQUAL "lintian")
    find_program(explain lintian-explain-tags)
    if(NOT explain)
        message(FATAL_ERROR "no lintian-explain-tags beside lintian")
    endif()
    set(files)
    foreach(package ${packages})
        list(APPEND files "${deb_${package}}")
    endforeach()
    # Every level: informational (-I), experimental (-E) and pedantic tags, and the overridden
    # ones (O:). Exit status 0 or 1 (tags of the level --fail-on names); what counts is the
    # report.
    execute_process(COMMAND lintian -I -E --pedantic --show-overrides --fail-on none ${files}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "lintian failed (${code}):\n${out}\n${err}")
    endif()
    message(STATUS "lintian -I -E --pedantic --show-overrides:\n${out}")
    string(REGEX MATCHALL "(^|\n)[EWIPX]: [^\n]*" tags "${out}")
    if(tags)
        string(REPLACE ";" "" tags "${tags}")
        message(FATAL_ERROR "lintian tags without a reason in an override file:${tags}")
    endif()
    # An override is for an informational tag only, never for a hardening one (those are
    # fixed by the build flags), and follows the comment that gives its reason.
    string(REGEX MATCHALL "(^|\n)O: [^:\n]+: [^ \n]+" overridden "${out}")
    set(overridden_tags)
    foreach(line ${overridden})
        string(REGEX REPLACE "^\n?O: [^:]+: " "" tag "${line}")
        list(APPEND overridden_tags ${tag})
    endforeach()
    list(REMOVE_DUPLICATES overridden_tags)
    foreach(tag ${overridden_tags})
        if(tag MATCHES "^hardening-")
            message(FATAL_ERROR "the hardening tag ${tag} is overridden")
        endif()
        run(${explain} ${tag})
        if(NOT run_output MATCHES "(^|\n)I: ${tag}\n")
            message(FATAL_ERROR "${tag} is overridden but not informational:\n${run_output}")
        endif()
    endforeach()
    file(GLOB override_files "${SOURCE}/tools/debian/lintian/*")
    foreach(override_file ${override_files})
        file(STRINGS "${override_file}" lines)
        set(previous "")
        foreach(line ${lines})
            if(line MATCHES "^[a-z0-9.+-]+: " AND NOT previous MATCHES "^# .")
                message(FATAL_ERROR "${override_file}: no reason before '${line}'")
            endif()
            set(previous "${line}")
        endforeach()
    endforeach()
elseif(STEP STREQUAL "install")
    set(root "${WORK}/root")
    set(admin "${root}/var/lib/dpkg")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${admin}/info" "${admin}/updates" "${admin}/triggers")
    # The machine's package database: the packages' Depends are checked against it.
    configure_file(/var/lib/dpkg/status "${admin}/status" COPYONLY)
    file(TOUCH "${admin}/available")
    set(dpkg dpkg "--root=${root}" --log=/dev/null)
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT uid EQUAL 0)
        set(dpkg fakeroot ${dpkg} --force-not-root)
    endif()
    function(tree_files out)
        file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
        list(FILTER files EXCLUDE REGEX "^var/lib/dpkg")
        list(SORT files)
        set(${out} "${files}" PARENT_SCOPE)
    endfunction()
    tree_files(before)

    # quarvel alone, as an integrator's machine has it: the bundle from the installed tree.
    run(${dpkg} -i "${deb_quarvel}")
    unset(ENV{LD_LIBRARY_PATH})
    set(ENV{QT_QPA_PLATFORM} offscreen)
    run("${root}/usr/bin/pendant" info)
    if(NOT run_output MATCHES "Location: +${root}/${libdir}/quarvel/")
        message(FATAL_ERROR "the bundle was not loaded from ${root}:\n${run_output}")
    endif()
    message(STATUS "pendant info:\n${run_output}")
    # A window command: pendant runs pendant-window from /usr/libexec/quarvel, which finds the
    # bundle and the host's libraries from there.
    file(REMOVE "${WORK}/page.png")
    run("${root}/usr/bin/pendant" screenshot
        --installation "${root}/usr/share/quarvel/examples/installation.json"
        --out "${WORK}/page.png")
    if(NOT run_output MATCHES "^Page: " OR NOT EXISTS "${WORK}/page.png")
        message(FATAL_ERROR "pendant screenshot from ${root}:\n${run_output}")
    endif()

    # The library and what building against it takes.
    run(${dpkg} -i "${deb_${lib_package}}" "${deb_${dev_package}}")
    run(${dpkg} -s ${packages})
    run(readelf -d "${root}/${libdir}/libquarvel_robot_math.so.${VERSION}")
    if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libquarvel_robot_math\\.so\\.0\\]")
        message(FATAL_ERROR "soname of the library:\n${run_output}")
    endif()
    set(expected_pose "pose_trans: 0.000000 1.000000 0.000000 0.000000 0.000000 1.570796")
    set(consumer "${WORK}/consumer-cmake")
    file(REMOVE_RECURSE "${consumer}")
    run(${CMAKE_COMMAND} -S "${SOURCE}/tests/consumer" -B "${consumer}"
        "-DCMAKE_PREFIX_PATH=${root}/usr" -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
    run(${CMAKE_COMMAND} --build "${consumer}")
    run("${consumer}/compose")
    if(NOT run_output MATCHES "${expected_pose}")
        message(FATAL_ERROR "unexpected output of the CMake consumer: ${run_output}")
    endif()
    # The pkg-config file names the package's prefix, and every other path from it.
    set(ENV{PKG_CONFIG_PATH} "${root}/${libdir}/pkgconfig")
    file(STRINGS "${root}/${libdir}/pkgconfig/quarvel-robot-math.pc" pc_lines REGEX "=")
    foreach(line "prefix=/usr" "libdir=\${prefix}/lib/${ARCH}" "includedir=\${prefix}/include")
        if(NOT line IN_LIST pc_lines)
            message(FATAL_ERROR "quarvel-robot-math.pc has no line ${line}: ${pc_lines}")
        endif()
    endforeach()
    run(pkg-config --variable=libdir quarvel-robot-math)
    string(STRIP "${run_output}" pc_libdir)
    if(NOT pc_libdir STREQUAL "/usr/lib/${ARCH}")
        message(FATAL_ERROR "pkg-config's libdir is ${pc_libdir}")
    endif()
    run(pkg-config --cflags --libs quarvel-robot-math)
    # Built against the scratch root: a copy of the file whose prefix is the root's /usr (every
    # other path follows from it); Eigen from the machine.
    file(READ "${root}/${libdir}/pkgconfig/quarvel-robot-math.pc" pc)
    string(REPLACE "prefix=/usr\n" "prefix=${root}/usr\n" pc "${pc}")
    file(WRITE "${WORK}/pkgconfig/quarvel-robot-math.pc" "${pc}")
    set(ENV{PKG_CONFIG_PATH} "${WORK}/pkgconfig")
    run(pkg-config --cflags --libs quarvel-robot-math)
    string(STRIP "${run_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(pkg-config --variable=libdir quarvel-robot-math)
    string(STRIP "${run_output}" pc_libdir)
    get_filename_component(pc_libdir_real "${pc_libdir}" REALPATH)
    get_filename_component(libdir_real "${root}/${libdir}" REALPATH)
    if(NOT pc_libdir_real STREQUAL libdir_real)
        message(FATAL_ERROR "pkg-config's libdir ${pc_libdir} is not ${root}/${libdir}")
    endif()
    file(MAKE_DIRECTORY "${WORK}/consumer-pkgconfig")
    run(${CXX} -std=c++17 "${SOURCE}/tests/consumer/compose.cpp"
        -o "${WORK}/consumer-pkgconfig/compose" ${flags} -Wl,-rpath,${pc_libdir})
    run("${WORK}/consumer-pkgconfig/compose")
    if(NOT run_output MATCHES "${expected_pose}")
        message(FATAL_ERROR "unexpected output of the pkg-config consumer: ${run_output}")
    endif()

    # Removed, then purged: nothing of the packages is left, in the tree or in the database.
    set(owned)
    foreach(package ${packages})
        run(${dpkg} -L ${package})
        string(REGEX REPLACE "\n$" "" listed "${run_output}")
        string(REPLACE "\n" ";" listed "${listed}")
        list(APPEND owned ${listed})
    endforeach()
    run(${dpkg} -r ${dev_package} ${lib_package} quarvel)
    run(${dpkg} -P ${dev_package} ${lib_package} quarvel)
    foreach(package ${packages})
        execute_process(COMMAND ${dpkg} -s ${package} RESULT_VARIABLE code OUTPUT_QUIET
            ERROR_QUIET)
        if(code EQUAL 0)
            message(FATAL_ERROR "${package} is still known to dpkg after the purge")
        endif()
        file(GLOB info "${admin}/info/${package}*")
        if(info)
            message(FATAL_ERROR "dpkg keeps files of ${package}: ${info}")
        endif()
    endforeach()
    tree_files(after)
    if(NOT after STREQUAL before)
        set(left ${after})
        list(REMOVE_ITEM left ${before})
        message(FATAL_ERROR "left behind in ${root}: ${left}")
    endif()
    foreach(path ${owned})
        if(NOT path STREQUAL "/." AND NOT IS_DIRECTORY "${root}${path}" AND EXISTS "${root}${path}")
            message(FATAL_ERROR "left behind: ${path}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${root}")
else()
    message(FATAL_ERROR "unknown STEP ${STEP}")
endif()
