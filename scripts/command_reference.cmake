# The command reference of the manual page and of the help page "The command line", made from the
# program's own --help texts so that neither can drift from the commands: run at build time as
#   cmake -DORVANTIS=<orvantis binary> -DSOURCE=<source folder> -DBINARY=<build folder> -P this file
# It writes BINARY/packaging/orvantis.1 and the help pages into BINARY/help (the pages of SOURCE/help
# with command-line.html made from its template). Texts are never split into CMake lists: a help
# text may hold semicolons and brackets.
cmake_minimum_required(VERSION 3.25)
foreach(var ORVANTIS SOURCE BINARY)
    if(NOT ${var})
        message(FATAL_ERROR "command_reference.cmake: ${var} is not set")
    endif()
endforeach()

# A throw-away home: asking for help must not touch the user's.
set(home ${BINARY}/command_reference_home)
function(orvantis_help out)
    execute_process(COMMAND ${ORVANTIS} --home ${home} ${ARGN} --help OUTPUT_VARIABLE text
                    ERROR_VARIABLE text RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT text MATCHES "^Usage: ")
        message(FATAL_ERROR "orvantis ${ARGN} --help gave no usage (${rc}):\n${text}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(html_escape out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

orvantis_help(overview)
if(NOT overview MATCHES "\nCommands:\n(.*)\n\n")
    message(FATAL_ERROR "orvantis --help lists no commands:\n${overview}")
endif()
set(table "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "(^|\n)  [a-z0-9-]+" names "${table}")

set(man_commands "")
set(html_index "")
set(html_commands "")
foreach(entry IN LISTS names)
    string(STRIP "${entry}" name)
    string(REGEX MATCH "(^|\n)  ${name} +([^\n]*)" unused "${table}")
    set(summary "${CMAKE_MATCH_2}")
    orvantis_help(usage ${name})

    # roff: backslashes and minus signs escaped, a line opening with a control character kept as text.
    set(roff "${usage}")
    string(REPLACE "\\" "\\e" roff "${roff}")
    string(REPLACE "-" "\\-" roff "${roff}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" roff "${roff}")
    set(roff_summary "${summary}")
    string(REPLACE "\\" "\\e" roff_summary "${roff_summary}")
    string(REPLACE "-" "\\-" roff_summary "${roff_summary}")
    string(REPLACE "-" "\\-" roff_name "${name}")
    string(APPEND man_commands ".SS ${roff_name}\n${roff_summary}\n.PP\n.nf\n${roff}.fi\n")

    html_escape(html "${usage}")
    html_escape(html_summary "${summary}")
    string(APPEND html_index "<a href=\"#${name}\"><code>${name}</code></a>\n")
    string(APPEND html_commands
           "<h3 id=\"${name}\"><code>${name}</code></h3>\n<p>${html_summary}</p>\n<pre>${html}</pre>\n")
endforeach()
file(REMOVE_RECURSE ${home})

set(COMMANDS "${man_commands}")
configure_file(${SOURCE}/packaging/orvantis.1.in ${BINARY}/packaging/orvantis.1 @ONLY)
file(COPY ${SOURCE}/help/ DESTINATION ${BINARY}/help PATTERN "*.in" EXCLUDE)
set(COMMANDS "<p>${html_index}</p>\n${html_commands}")
configure_file(${SOURCE}/help/command-line.html.in ${BINARY}/help/command-line.html @ONLY)
