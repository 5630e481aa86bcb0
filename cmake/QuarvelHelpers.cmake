# Common settings for every target of the project.
function(quarvel_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# quarvel_test_environment(<test> [DISPLAY]): the offscreen Qt platform, where the binaries
# and the sources are, and the sanitizers' options when the build has them. DISPLAY: the test
# keeps the platform Qt finds from DISPLAY (an X server) instead of the offscreen one.
function(quarvel_test_environment test)
    cmake_parse_arguments(ARG "DISPLAY" "" "" ${ARGN})
    set(environment QUARVEL_BIN_DIR=${CMAKE_BINARY_DIR}/bin
        QUARVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${QUARVEL_TEST_ENVIRONMENT})
    if(NOT ARG_DISPLAY)
        # Offscreen and without the X display the run may have: the offscreen platform would
        # use the display's OpenGL, and Qt3D's render thread then raced the main thread over
        # its context when a window was destroyed. Tests that draw the 3D view keep DISPLAY.
        list(PREPEND environment QT_QPA_PLATFORM=offscreen DISPLAY=)
    else()
        # One X server serves the whole run, and which window has the keyboard is the
        # server's: a window shown by another test would take it from one under test.
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK x_display_focus)
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# quarvel_add_gtest(<name> [QT_MAIN] SOURCES ... [LIBS ...])
# A GoogleTest executable registered with CTest; runs under the offscreen Qt platform.
# QT_MAIN: the test runs inside a QApplication.
function(quarvel_add_gtest name)
    cmake_parse_arguments(ARG "QT_MAIN" "" "SOURCES;LIBS" ${ARGN})
    if(ARG_QT_MAIN)
        add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/qt_gtest_main.cpp)
        target_link_libraries(${name} PRIVATE Qt5::Widgets GTest::gtest)
    else()
        add_executable(${name} ${ARG_SOURCES})
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    quarvel_target_defaults(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest)
    add_test(NAME ${name} COMMAND ${name})
    quarvel_test_environment(${name})
endfunction()

# quarvel_add_qtest(<name> SOURCES ... [LIBS ...]): a Qt Test executable.
function(quarvel_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    quarvel_target_defaults(${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Test Qt5::Widgets)
    add_test(NAME ${name} COMMAND ${name})
    quarvel_test_environment(${name})
endfunction()
