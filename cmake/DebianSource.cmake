# Sources of a library for a cross build, which has no prebuilt library for
# its target: Debian's source package of the version installed on this
# machine, downloaded with apt into the build tree, so that the program for
# the target is built from the same code as the one for this machine.
#
# wordbench_debian_source(<source-package> <installed-package> <without> <result-var>)
# sets <result-var> to the unpacked source tree, or to "" after a warning that
# begins with <without> and says why. <installed-package> is the package whose
# installed version is fetched, e.g. libbenchmark-dev for benchmark.

set(wordbench_debian_source_script ${CMAKE_CURRENT_LIST_DIR}/debian-source.sh)

function(wordbench_debian_source package installed without result)
    set(${result} "" PARENT_SCOPE)
    execute_process(
        COMMAND dpkg-query -W -f=\${Version} ${installed}
        OUTPUT_VARIABLE version RESULT_VARIABLE status ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0 OR version STREQUAL "")
        message(WARNING "${without}: ${installed} is not installed, so there is no "
                        "version of ${package} to fetch the sources of")
        return()
    endif()
    set(download_dir ${CMAKE_BINARY_DIR}/_deps/${package}-debian)
    set(log ${download_dir}/download.log)
    file(MAKE_DIRECTORY ${download_dir})
    message(STATUS "${package} ${version}: Debian source package, via apt")
    execute_process(
        COMMAND ${wordbench_debian_source_script} ${package} ${version} ${download_dir}
        OUTPUT_VARIABLE source_dir RESULT_VARIABLE status ERROR_FILE ${log}
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        file(STRINGS ${log} last_lines)
        list(LENGTH last_lines count)
        if(count GREATER 4)
            math(EXPR first "${count} - 4")
            list(SUBLIST last_lines ${first} 4 last_lines)
        endif()
        list(JOIN last_lines "\n  " last_lines)
        message(WARNING "${without}: the source package ${package} ${version} could not be "
                        "downloaded (no network, or no apt source to derive deb-src entries "
                        "from). The rest of the build goes on. apt said:\n  ${last_lines}\n"
                        "Full log: ${log}")
        return()
    endif()
    set(${result} ${source_dir} PARENT_SCOPE)
endfunction()
