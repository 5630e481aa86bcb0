# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS): what CPack's DEB generator
# has no setting for, in the two library packages.
#
# - Multi-Arch: same. Their files lie in the multiarch directory or are the same on every
#   architecture, so the packages of several architectures can be installed together.
# - No ldconfig calls. CPack gives every package with a library below /usr/lib a postinst and a
#   postrm that call ldconfig. Debian has dpkg's ldconfig trigger do that (tools/debian/triggers,
#   which the library's package activates) and forbids the calls (lintian:
#   maintscript-calls-ldconfig).
#
# Each such package is unpacked, its control file and scripts amended, and packed again.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    if(NOT name MATCHES "^libquarvel-robot-math(-dev|[0-9]+)_")
        continue()
    endif()
    set(tree "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/repack")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot unpack ${package}")
    endif()
    file(READ "${tree}/DEBIAN/control" control)
    if(NOT control MATCHES "(^|\n)Multi-Arch:")
        string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*\n)" "\\1\\2Multi-Arch: same\n"
            control "${control}")
        if(NOT control MATCHES "\nMulti-Arch: same\n")
            message(FATAL_ERROR "no Architecture field in the control file of ${package}")
        endif()
        file(WRITE "${tree}/DEBIAN/control" "${control}")
    endif()
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${package}"
        OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot pack ${package} again")
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
