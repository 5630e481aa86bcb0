# Checks of the installed tree, run by CTest as `cmake -DSTEP=... -P check_install.cmake`.
#
#   STEP=install    a fresh `cmake --install BUILD --prefix PREFIX`, and a stripped one into
#                   PREFIX-stripped
#   STEP=cmake      the consumer project configured against PREFIX with find_package, built, run
#   STEP=pkgconfig  the consumer program compiled with `pkg-config quarvel-robot-math`, run
#   STEP=pendant    the installed pendant, with the build tree out of sight: info and script of
#                   the installed example; no installed file names the source or build tree
#
# Variables: BUILD (build tree), PREFIX (install prefix), SOURCE (source tree), WORK (scratch
# directory), CXX (C++ compiler), CXX_FLAGS (compiler options for the consumer, as the
# sanitizers of an instrumented build), SANITIZED (ON for an instrumented build: its programs
# and libraries are left out of the check for tree names, see below).
cmake_minimum_required(VERSION 3.16)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        string(REPLACE ";" " " line "${ARGN}")
        message(FATAL_ERROR "failed (${code}): ${line}\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(expected_pose "pose_trans: 0.000000 1.000000 0.000000 0.000000 0.000000 1.570796")

if(STEP STREQUAL "install")
    file(REMOVE_RECURSE "${PREFIX}" "${PREFIX}-stripped")
    run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}")
    # Stripped, as the Debian package is.
    run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}-stripped" --strip)
elseif(STEP STREQUAL "cmake")
    file(REMOVE_RECURSE "${WORK}")
    run(${CMAKE_COMMAND} -S "${SOURCE}/tests/consumer" -B "${WORK}"
        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
    run(${CMAKE_COMMAND} --build "${WORK}")
    run("${WORK}/compose")
    if(NOT run_output MATCHES "${expected_pose}")
        message(FATAL_ERROR "unexpected output: ${run_output}")
    endif()
    message(STATUS "${run_output}")
elseif(STEP STREQUAL "pkgconfig")
    file(REMOVE_RECURSE "${WORK}")
    file(MAKE_DIRECTORY "${WORK}")
    file(GLOB_RECURSE pc_files "${PREFIX}/*/quarvel-robot-math.pc")
    list(LENGTH pc_files count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "expected one quarvel-robot-math.pc under ${PREFIX}: ${pc_files}")
    endif()
    get_filename_component(pc_dir "${pc_files}" DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
    # The file names the prefix it was installed into, and every other path from it.
    file(STRINGS "${pc_files}" pc_lines REGEX "=")
    get_filename_component(pc_libdir "${pc_dir}" DIRECTORY)
    file(RELATIVE_PATH pc_libdir "${PREFIX}" "${pc_libdir}")
    foreach(line "prefix=${PREFIX}" "libdir=\${prefix}/${pc_libdir}" "includedir=\${prefix}/include")
        if(NOT line IN_LIST pc_lines)
            message(FATAL_ERROR "${pc_files} has no line ${line}: ${pc_lines}")
        endif()
    endforeach()
    run(pkg-config --cflags --libs quarvel-robot-math)
    string(STRIP "${run_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(pkg-config --variable=libdir quarvel-robot-math)
    string(STRIP "${run_output}" libdir)
    if(NOT libdir STREQUAL "${PREFIX}/${pc_libdir}")
        message(FATAL_ERROR "pkg-config's libdir ${libdir} is not ${PREFIX}/${pc_libdir}")
    endif()
    run(${CXX} ${CXX_FLAGS} -std=c++17 "${SOURCE}/tests/consumer/compose.cpp" -o "${WORK}/compose" ${flags}
        -Wl,-rpath,${libdir})
    run("${WORK}/compose")
    if(NOT run_output MATCHES "${expected_pose}")
        message(FATAL_ERROR "unexpected output: ${run_output}")
    endif()
    message(STATUS "${run_output}")
elseif(STEP STREQUAL "pendant")
    # Nothing from the build tree: no library path, the bundle found from the program.
    unset(ENV{LD_LIBRARY_PATH})
    set(ENV{QT_QPA_PLATFORM} offscreen)
    foreach(prefix "${PREFIX}" "${PREFIX}-stripped")
        run("${prefix}/bin/pendant" info)
        if(NOT run_output MATCHES "Location: +${prefix}/")
            message(FATAL_ERROR "the bundle was not loaded from ${prefix}:\n${run_output}")
        endif()
        # A window command: pendant runs pendant-window from libexec/quarvel, which finds the
        # bundle and the host's libraries from there.
        if(NOT EXISTS "${prefix}/libexec/quarvel/pendant-window")
            message(FATAL_ERROR "no ${prefix}/libexec/quarvel/pendant-window")
        endif()
        set(picture "${prefix}-page.png")
        file(REMOVE "${picture}")
        run("${prefix}/bin/pendant" screenshot
            --installation "${prefix}/share/quarvel/examples/installation.json" --out "${picture}")
        if(NOT run_output MATCHES "^Page: " OR NOT EXISTS "${picture}")
            message(FATAL_ERROR "pendant screenshot from ${prefix}:\n${run_output}")
        endif()
        file(REMOVE "${picture}")
    endforeach()
    run("${PREFIX}/bin/pendant" script
        --installation "${PREFIX}/share/quarvel/examples/installation.json")
    if(NOT run_output MATCHES "check_robot_pose")
        message(FATAL_ERROR "no monitor in the script:\n${run_output}")
    endif()
    run("${PREFIX}/bin/pendant" --version)
    if(NOT run_output MATCHES "^pendant [0-9]+\\.[0-9]+\\.[0-9]+\n$")
        message(FATAL_ERROR "unexpected version: ${run_output}")
    endif()
    # The bash completion where bash-completion looks; the manual page when help2man was there.
    file(GLOB_RECURSE completion "${PREFIX}/share/bash-completion/completions/pendant")
    if(NOT completion)
        message(FATAL_ERROR "no bash completion for pendant under ${PREFIX}/share")
    endif()
    find_program(HELP2MAN help2man)
    if(HELP2MAN AND NOT EXISTS "${PREFIX}/share/man/man1/pendant.1.gz")
        message(FATAL_ERROR "no manual page ${PREFIX}/share/man/man1/pendant.1.gz")
    endif()
    file(GLOB_RECURSE installed LIST_DIRECTORIES false "${PREFIX}/*")
    foreach(file ${installed})
        if(SANITIZED)
            # The address sanitizer names each object's source file in its descriptors of
            # the object's globals exactly as the compiler was given it, and GCC's prefix maps
            # do not rewrite that name: an instrumented program or library names the trees
            # whenever it was compiled from absolute paths. Its other files are checked.
            file(READ "${file}" magic LIMIT 4 HEX)
            if(magic STREQUAL "7f454c46")
                continue()
            endif()
        endif()
        foreach(tree "${BUILD}" "${SOURCE}")
            file(STRINGS "${file}" hits REGEX "${tree}")
            foreach(hit ${hits})
                # The prefix itself (which the pkg-config file names) may lie in the build tree.
                string(REPLACE "${PREFIX}" "" rest "${hit}")
                if(rest MATCHES "${tree}")
                    message(FATAL_ERROR "${file} names ${tree}: ${hit}")
                endif()
            endforeach()
        endforeach()
    endforeach()
else()
    message(FATAL_ERROR "unknown STEP ${STEP}")
endif()
