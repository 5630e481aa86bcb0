# cmake -DPENDANT=<pendant> -DHELP2MAN=<help2man> -DOUTPUT=<pendant.1> -P QuarvelManPage.cmake
# The manual page of pendant from its --help and --version, with each command's --help as a
# section of its own.
set(commands info open script simulate screenshot gui check)
# A build with the address sanitizer would fail the page on the leaks Qt leaves at exit, which
# the tests suppress; the page needs only the help text.
set(environment QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)
set(include_file ${OUTPUT}.include)
file(WRITE ${include_file} "[COMMANDS]\n")
foreach(command ${commands})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
            ${PENDANT} ${command} --help
        OUTPUT_VARIABLE help RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PENDANT} ${command} --help failed: ${result}")
    endif()
    # Roff: a backslash is written \e, a line starting with a dot or quote is escaped.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    file(APPEND ${include_file} ".SS \"pendant ${command}\"\n.nf\n${help}.fi\n")
endforeach()
file(APPEND ${include_file} "[SEE ALSO]\nThe README in the documentation directory of the "
    "package (share/doc/quarvel).\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
        ${HELP2MAN} --no-info --section=1
        "--name=the teach pendant's plug-in host on the command line"
        --include=${include_file} --output=${OUTPUT} ${PENDANT}
    RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "help2man failed: ${error}")
endif()
