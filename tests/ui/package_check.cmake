# Builds the Debian package of the build folder with cpack and checks it with lintian: no errors, a
# manual page, the copyright file and the changelog in it, and the programs stripped.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CPACK} -G DEB -B ${OUT} WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB deb ${OUT}/*.deb)
if(NOT rc EQUAL 0 OR NOT deb)
    message(FATAL_ERROR "cpack -G DEB failed (${rc}):\n${out}")
endif()
execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
foreach(f ./usr/share/man/man1/orvantis.1.gz ./usr/share/doc/orvantis/copyright
        ./usr/share/doc/orvantis/changelog.Debian.gz ./usr/share/orvantis/help/index.html)
    string(FIND "${contents}" "${f}" at)
    if(at LESS 0)
        message(FATAL_ERROR "not in the package: ${f}\n${contents}")
    endif()
endforeach()
execute_process(COMMAND lintian --fail-on error ${deb} RESULT_VARIABLE rc OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian finds errors (${rc}):\n${report}")
endif()
file(REMOVE_RECURSE ${OUT})
