# Sources of a library for a cross build, which has no prebuilt library for
# its target: the Debian source package the archive serves now, downloaded
# with apt into the build tree. The version installed on this machine is not
# asked for: the archive may no longer serve it, and the program for the
# target needs a version of the library, not that one.
#
# wordbench_debian_source(<source-package> <binary-package> <without> <result-var>)
# sets <result-var> to the unpacked source tree. Where it cannot be fetched,
# a build that needs it (WORDBENCH_REQUIRE_BENCH, on in the package presets)
# stops with one message saying what could not be fetched and how to get it;
# any other build goes on after a warning that begins with <without>.
# <binary-package> is the package of the library on this machine, named in
# the message (e.g. libbenchmark-dev for benchmark).

set(wordbench_debian_source_script ${CMAKE_CURRENT_LIST_DIR}/debian-source.sh)

function(wordbench_debian_source package binary without result)
    set(${result} "" PARENT_SCOPE)
    set(download_dir ${CMAKE_BINARY_DIR}/_deps/${package}-debian)
    set(log ${download_dir}/download.log)
    file(MAKE_DIRECTORY ${download_dir})
    message(STATUS "${package}: Debian source package, via apt")
    execute_process(
        COMMAND ${wordbench_debian_source_script} ${package} "" ${download_dir}
        OUTPUT_VARIABLE source_dir RESULT_VARIABLE status ERROR_FILE ${log}
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
        set(${result} ${source_dir} PARENT_SCOPE)
        return()
    endif()
    # The script's last line says what failed; apt's lines above it say why.
    file(STRINGS ${log} lines)
    list(FILTER lines EXCLUDE REGEX "^[ \t]*$")
    set(reason "no reason given")
    if(lines)
        list(GET lines -1 reason)
    endif()
    string(TOUPPER "${package}" name)
    set(fix "with the network and apt sources this machine can reach, or with "
            "-DWORDBENCH_${name}_SOURCE_DIR=<unpacked sources of ${package}>")
    string(CONCAT fix ${fix})
    if(WORDBENCH_REQUIRE_BENCH)
        message(FATAL_ERROR "wordbench-bench cannot be built: Debian's source package ${package} "
                            "(of ${binary}) could not be fetched (${reason}); configure again ${fix}. "
                            "Log: ${log}")
    endif()
    message(WARNING "${without}: Debian's source package ${package} could not be fetched "
                    "(${reason}). The rest of the build goes on; configure again ${fix}. "
                    "Log: ${log}")
endfunction()
