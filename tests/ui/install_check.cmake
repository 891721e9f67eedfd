# Installs into a scratch prefix and checks the command, the desktop program, the desktop entry and the
# icon are there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/orvantis bin/orvantis-desktop share/applications/orvantis.desktop share/icons/hicolor/scalable/apps/orvantis.svg
       share/orvantis/help/index.html share/orvantis/help/topic-206.html)
    if(NOT EXISTS ${PREFIX}/${f})
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/orvantis.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=orvantis")
    message(FATAL_ERROR "desktop entry runs ${exec}")
endif()
# The command line never loads Qt: a small command stays small, and runs where no desktop is installed.
execute_process(COMMAND readelf -d ${PREFIX}/bin/orvantis OUTPUT_VARIABLE needed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR needed MATCHES "libQt")
    message(FATAL_ERROR "bin/orvantis needs Qt (or readelf failed: ${rc}):\n${needed}")
endif()
# The installed command loads the installed mail-network module when it reaches a mail server (here an
# IMAP port where nothing listens), not the one in the build folder.
set(home ${PREFIX}/home/)
foreach(setting "MailStore.Type imap" "MailStore.Host 127.0.0.1" "MailStore.Port 9" "MailStore.Security none")
    separate_arguments(kv UNIX_COMMAND "${setting}")
    execute_process(COMMAND ${PREFIX}/bin/orvantis --home ${home} config set ${kv} OUTPUT_QUIET ERROR_QUIET)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${PREFIX}/bin/orvantis --home ${home} folders
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT err MATCHES "file=${PREFIX}/[^ ]*/orvantis/orvantis-mailnet.so" OR NOT err MATCHES "127.0.0.1:9")
    message(FATAL_ERROR "the installed module was not used:\n${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
