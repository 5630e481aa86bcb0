# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS).
#
# CPack gives every package with a library below /usr/lib a postinst and a postrm that call
# ldconfig. Debian has dpkg's ldconfig trigger do that (tools/debian/triggers, which the library's
# package activates) and forbids the calls (lintian: maintscript-calls-ldconfig). The library's
# package is unpacked, its two scripts dropped, and packed again.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    if(NOT name MATCHES "^libquarvel-robot-math[0-9]+_")
        continue()
    endif()
    set(tree "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/repack")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb -R "${package}" "${tree}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot unpack ${package}")
    endif()
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${package}"
        OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot pack ${package} again")
    endif()
    file(REMOVE_RECURSE "${tree}")
endforeach()
