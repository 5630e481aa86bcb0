# Translation catalogues. Each catalogue is translations/<name>_<language>.ts in the source
# tree, made and refreshed by lupdate from the sources and forms (`cmake --build build --target
# translations`), translated by hand (Qt Linguist or any editor), and compiled by lrelease at
# build time into the resources of the program or bundle that uses it.
#
# A language is added by adding it to QUARVEL_LANGUAGES and running the translations target,
# which creates its empty .ts files; the test translations_<name> fails until every text of the
# sources has a translation.

find_package(Qt5 REQUIRED COMPONENTS LinguistTools)
if(QUARVEL_BUILD_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

set(QUARVEL_LANGUAGES zh_CN)
set(QUARVEL_TRANSLATIONS_DIR ${PROJECT_SOURCE_DIR}/translations)
add_custom_target(translations)

# quarvel_add_catalogue(<target> NAME <name> RESOURCE_PREFIX <prefix> [RESOURCE_NAME <rcc name>]
#                       SOURCES <directories>... [INCLUDES <directories>...])
# Compiles translations/<name>_<language>.qm for every language into <target>'s resources
# under <prefix>, and refreshes the .ts files from the directories with the translations
# target; directories are relative to the top of the source tree, INCLUDES are where lupdate
# finds the sources' headers. Call it in the directory that defines <target>.
function(quarvel_add_catalogue target)
    cmake_parse_arguments(ARG "" "NAME;RESOURCE_PREFIX;RESOURCE_NAME" "SOURCES;INCLUDES" ${ARGN})
    if(NOT ARG_RESOURCE_NAME)
        set(ARG_RESOURCE_NAME ${ARG_NAME}_translations)
    endif()
    set(ts_files "")
    foreach(language ${QUARVEL_LANGUAGES})
        list(APPEND ts_files ${QUARVEL_TRANSLATIONS_DIR}/${ARG_NAME}_${language}.ts)
    endforeach()

    set(lupdate_arguments "")
    foreach(include ${ARG_INCLUDES})
        list(APPEND lupdate_arguments -I ${include})
    endforeach()
    list(APPEND lupdate_arguments ${ARG_SOURCES})
    add_custom_target(translations_${ARG_NAME}
        COMMAND Qt5::lupdate -no-obsolete -locations none -extensions cpp,h,ui
            ${lupdate_arguments} -ts ${ts_files}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        COMMENT "Refreshing the ${ARG_NAME} catalogues from the sources"
        VERBATIM)
    add_dependencies(translations translations_${ARG_NAME})
    # The test that every text of the sources has a translation, per catalogue file.
    if(QUARVEL_BUILD_TESTS)
        foreach(ts ${ts_files})
            get_filename_component(ts_name ${ts} NAME_WE)
            add_test(NAME translations_${ts_name}
                COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_translations.py
                    $<TARGET_FILE:Qt5::lupdate> ${ts} -- ${lupdate_arguments}
                WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
        endforeach()
    endif()

    set(existing "")
    foreach(ts ${ts_files})
        if(EXISTS ${ts})
            list(APPEND existing ${ts})
        endif()
    endforeach()
    if(NOT existing)
        return()
    endif()
    qt5_add_translation(qm_files ${existing})
    set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${ARG_RESOURCE_NAME}.qrc)
    set(entries "")
    foreach(qm ${qm_files})
        get_filename_component(qm_name ${qm} NAME)
        string(APPEND entries "    <file alias=\"${qm_name}\">${qm}</file>\n")
    endforeach()
    file(WRITE ${qrc}.in
        "<RCC>\n  <qresource prefix=\"${ARG_RESOURCE_PREFIX}\">\n${entries}  </qresource>\n</RCC>\n")
    configure_file(${qrc}.in ${qrc} COPYONLY)
    qt5_add_resources(rcc_sources ${qrc} OPTIONS -name ${ARG_RESOURCE_NAME})
    target_sources(${target} PRIVATE ${rcc_sources})
endfunction()
