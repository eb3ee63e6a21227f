# The third-party libraries wordbench-bench is built with, each fetched once
# per machine at the version third-party-pins.txt pins, and built once per
# toolchain and flag set, in a cache that every build tree shares.
#
# The cache is WORDBENCH_CACHE_DIR (a CMake variable or an environment
# variable), by default $XDG_CACHE_HOME/wordbench, or ~/.cache/wordbench, or,
# where this user cannot write there, _deps/cache in the build tree; the
# first configure of a build tree keeps its choice in the tree's cache:
#   sources/<package>-<version>   the unpacked Debian source package
#   sources/download/...          its .dsc and archives, as fetched
#   builds/<library>-<version>-<toolchain>-<hash>
#                                 the library built and installed, with its
#                                 notices; <hash> is that of everything the
#                                 build depends on (pin, recipe, compilers and
#                                 their versions, flags, the system headers
#                                 they read); its marker .complete lists the
#                                 checksums of its files
# An entry, or an unpacked source, whose files differ from those it was made
# with is made again (from sources checked against their pins), with a
# remark.
# Each entry is made under a lock and appears whole, so that builds started
# together fetch and build each once, and the later ones wait and take it.
# An entry is never changed once made: removing the folder (or any entry of
# it) is always safe.
#
# wordbench_pinned_sources(<result-var> <library>...) fetches the libraries
# named (the first column of the pins) in one go and sets
# <result-var>_<library> to each unpacked tree; or, where they cannot be
# had, stops with the one line that says so (a build that needs the
# companion, WORDBENCH_REQUIRE_BENCH, and any build whose download differs
# from its checksum), or warns with it and sets <result-var> to "".
# wordbench_pinned_sources(<result-var> <library>... WITHOUT <what>) is the
# same for sources that only <what> needs, which the build does without
# where they cannot be had: the warning says "<what> is left out", and only
# a download that differs from its checksum stops the configure.
#
# wordbench_third_party(<library> <name> <source-dir> <languages> <key>
# <recipe>), when a module is included, names a library this build takes:
# <library> (the first column of the pins), built with the build's compilers
# of <languages> (C, CXX) and <key> (what else its build depends on, e.g.
# the recipe's file); <name> is how --version names it, with its version. The
# sources are <source-dir> where it is given (sources at hand), else the
# pinned ones, fetched only when the entry must be made: the function
# <recipe>(<source-dir> <build-dir> <install-dir>) then writes the steps
# (wordbench_run_step, wordbench_recipe_copy) that build it into
# <install-dir>, and the entries to be made are built at the same time.
#
# wordbench_third_party_library(<entry-var> <text-var> <library>) sets
# <entry-var> to the library's cache entry, made first where it is missing,
# or to "" where its pinned sources cannot be had (and the build may go on);
# <text-var> to how --version names it.
include_guard(GLOBAL)
include(ThirdPartyPins)
# For wordbench_masked_lines.
include(LinkedInNotices)

# (Also an environment variable.)
set(WORDBENCH_THIRD_PARTY_ARCHIVES "" CACHE PATH
    "A folder holding the pinned Debian source packages (.dsc and archives) to build from instead of apt's")
# wordbench_cache_writable(<folder> <why-var>): <why-var> is "" where this
# user can make <folder> and write in it and in the entries' folders in it,
# else why not, in a few words.
function(wordbench_cache_writable folder why)
    set(${why} "" PARENT_SCOPE)
    foreach(place "${folder}" "${folder}/sources" "${folder}/builds")
        if(NOT place STREQUAL folder AND NOT IS_DIRECTORY "${place}")
            continue()
        endif()
        execute_process(COMMAND ${CMAKE_COMMAND} -E make_directory "${place}"
                        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        set(probe "${place}/.writable-${wordbench_cache_probe_id}")
        if(status EQUAL 0)
            execute_process(COMMAND ${CMAKE_COMMAND} -E touch "${probe}"
                            RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        endif()
        file(REMOVE "${probe}")
        if(NOT status EQUAL 0)
            set(${why} "this user cannot write in ${place}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()
string(RANDOM LENGTH 12 wordbench_cache_probe_id)

# The cache's place is kept in the build tree, so that every later configure
# of it, the one a build starts by itself too, keeps to the cache the first
# one chose, whatever its environment.
set(wordbench_cache_setting "WORDBENCH_CACHE_DIR (-DWORDBENCH_CACHE_DIR=<folder> or the environment variable)")
set(wordbench_cache_fallback ${CMAKE_BINARY_DIR}/_deps/cache)
set(wordbench_cache_chosen TRUE)
if(WORDBENCH_CACHE_DIR)
    set(wordbench_cache "${WORDBENCH_CACHE_DIR}")
elseif(DEFINED ENV{WORDBENCH_CACHE_DIR} AND NOT "$ENV{WORDBENCH_CACHE_DIR}" STREQUAL "")
    set(wordbench_cache "$ENV{WORDBENCH_CACHE_DIR}")
else()
    set(wordbench_cache_chosen FALSE)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(wordbench_cache "$ENV{XDG_CACHE_HOME}/wordbench")
    elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
        set(wordbench_cache "$ENV{HOME}/.cache/wordbench")
    elseif(DEFINED ENV{LOCALAPPDATA})
        set(wordbench_cache "$ENV{LOCALAPPDATA}/wordbench")
    else()
        set(wordbench_cache ${wordbench_cache_fallback})
    endif()
endif()
file(TO_CMAKE_PATH "${wordbench_cache}" wordbench_cache)
get_filename_component(wordbench_cache "${wordbench_cache}" ABSOLUTE)
# A cache in a folder this user cannot write (a read-only home, another
# user's cache): a default one gives way to one in the build tree, a chosen
# one stops the configure.
wordbench_cache_writable("${wordbench_cache}" why)
if(why AND NOT wordbench_cache_chosen)
    message(STATUS "Third-party cache: not ${wordbench_cache} (${why}), but ${wordbench_cache_fallback}; "
                   "${wordbench_cache_setting} names another")
    set(wordbench_cache ${wordbench_cache_fallback})
elseif(why)
    message(FATAL_ERROR "The third-party cache ${wordbench_cache} cannot be used: ${why}; "
                        "name another with ${wordbench_cache_setting}")
endif()
set(WORDBENCH_CACHE_DIR "${wordbench_cache}" CACHE PATH
    "The third-party cache, shared by build trees; kept from the first configure" FORCE)
message(STATUS "Third-party cache: ${WORDBENCH_CACHE_DIR}")

set(wordbench_debian_source_script ${CMAKE_CURRENT_LIST_DIR}/debian-source.sh)

function(wordbench_pinned_sources result)
    cmake_parse_arguments(PARSE_ARGV 1 pinned "" WITHOUT "")
    set(libraries ${pinned_UNPARSED_ARGUMENTS})
    set(arguments)
    foreach(library IN LISTS libraries)
        wordbench_third_party_pin(${library} pin)
        list(APPEND arguments ${pin_PACKAGE} ${pin_VERSION} ${pin_SHA256})
    endforeach()
    set(log ${CMAKE_BINARY_DIR}/_deps/third-party-sources.log)
    if(pinned_WITHOUT)
        # Apart from the companion's, which it would overwrite.
        list(JOIN libraries "-" names)
        set(log ${CMAKE_BINARY_DIR}/_deps/third-party-sources-${names}.log)
    endif()
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/_deps)
    if(WORDBENCH_THIRD_PARTY_ARCHIVES)
        set(ENV{WORDBENCH_THIRD_PARTY_ARCHIVES} "${WORDBENCH_THIRD_PARTY_ARCHIVES}")
    endif()
    execute_process(
        COMMAND ${wordbench_debian_source_script} ${WORDBENCH_CACHE_DIR}/sources ${arguments}
        OUTPUT_VARIABLE trees RESULT_VARIABLE status ERROR_FILE ${log}
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    # Its lines, whole: a line's semicolons, which would part a list, stand
    # in as another character until the line is said.
    wordbench_masked_lines(${log} lines)
    if(status EQUAL 0)
        # What it remarked on.
        list(FILTER lines INCLUDE REGEX "^note: ")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^note: " "" line "${line}")
            string(REPLACE "${wordbench_dep5_semicolon}" ";" line "${line}")
            message(STATUS "${line}")
        endforeach()
        string(REPLACE "\n" ";" trees "${trees}")
        set(${result} TRUE PARENT_SCOPE)
        foreach(library tree IN ZIP_LISTS libraries trees)
            message(STATUS "${library}: the pinned sources, in ${tree}")
            if(pinned_WITHOUT)
                set_property(GLOBAL APPEND PROPERTY wordbench_third_party_trees ${tree})
            endif()
            set(${result}_${library} ${tree} PARENT_SCOPE)
        endforeach()
        return()
    endif()
    # The script's last line says what is needed and how to supply it; the
    # lines above it say why it failed.
    list(FILTER lines EXCLUDE REGEX "^[ \t]*$")
    set(line "the script that fetches them said nothing")
    if(lines)
        list(GET lines -1 line)
        string(REPLACE "${wordbench_dep5_semicolon}" ";" line "${line}")
    endif()
    if(pinned_WITHOUT)
        if(status EQUAL 3)
            message(FATAL_ERROR "${pinned_WITHOUT} cannot be built: ${line} (log: ${log})")
        endif()
        wordbench_left_out("${pinned_WITHOUT} is left out: ${line} (log: ${log})")
        set(${result} "" PARENT_SCOPE)
        return()
    endif()
    if(WORDBENCH_REQUIRE_BENCH OR status EQUAL 3)
        message(FATAL_ERROR "wordbench-bench cannot be built: ${line} (log: ${log})")
    endif()
    message(WARNING "wordbench-bench is not built: ${line} (log: ${log})")
    set(${result} "" PARENT_SCOPE)
endfunction()

# What a third-party build is given, for this build type: the hardening's
# compiler options (of BuildFlags.cmake), without warnings of ours.
set(WORDBENCH_THIRD_PARTY_COMPILE_OPTIONS)
if(WORDBENCH_HARDENING AND NOT MSVC AND NOT WIN32)
    list(APPEND WORDBENCH_THIRD_PARTY_COMPILE_OPTIONS ${wordbench_hardening_compile_options})
    if(NOT WORDBENCH_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        list(APPEND WORDBENCH_THIRD_PARTY_COMPILE_OPTIONS ${wordbench_fortify_options})
    endif()
endif()

# wordbench_system_headers(<language> <result-var>): a checksum of what the
# compiler of <language> reads from the system for the standard headers the
# libraries build on (the C library's and the compiler's own), so that an
# update of either makes entries of their own; "" where the compiler cannot
# say (MSVC).
function(wordbench_system_headers language result)
    set(${result} "" PARENT_SCOPE)
    get_property(known GLOBAL PROPERTY wordbench_system_headers_${language} SET)
    if(known)
        get_property(sum GLOBAL PROPERTY wordbench_system_headers_${language})
        set(${result} "${sum}" PARENT_SCOPE)
        return()
    endif()
    set_property(GLOBAL PROPERTY wordbench_system_headers_${language} "")
    if(MSVC OR NOT CMAKE_${language}_COMPILER)
        return()
    endif()
    if(language STREQUAL "C")
        set(probe ${CMAKE_BINARY_DIR}/_deps/system-headers.c)
        set(headers stdio.h stdlib.h string.h stdint.h errno.h signal.h)
    else()
        set(probe ${CMAKE_BINARY_DIR}/_deps/system-headers.cpp)
        set(headers cstdio cstdlib string vector map memory atomic chrono thread mutex regex)
    endif()
    list(TRANSFORM headers REPLACE "(.+)" "#include <\\1>\n")
    string(JOIN "" code ${headers})
    file(WRITE ${probe} "${code}")
    separate_arguments(flags NATIVE_COMMAND "${CMAKE_${language}_FLAGS}")
    execute_process(COMMAND ${CMAKE_${language}_COMPILER} ${flags} -M ${probe}
                    OUTPUT_VARIABLE depends RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
        return()
    endif()
    # "probe.o: probe.c header header \" lines.
    string(REGEX REPLACE "\\\\\n" " " depends "${depends}")
    string(REGEX REPLACE "^[^:]*:" "" depends "${depends}")
    string(REGEX REPLACE "[ \t\n]+" ";" depends "${depends}")
    list(REMOVE_ITEM depends "" ${probe})
    list(REMOVE_DUPLICATES depends)
    list(SORT depends)
    set(sums "")
    foreach(header IN LISTS depends)
        if(EXISTS ${header})
            file(SHA256 ${header} sum)
            string(APPEND sums "${sum} ${header}\n")
        endif()
    endforeach()
    string(SHA256 sum "${sums}")
    set_property(GLOBAL PROPERTY wordbench_system_headers_${language} ${sum})
    set(${result} ${sum} PARENT_SCOPE)
endfunction()

# The toolchain as a key: each compiler's path, id and version, the flags it
# is given and the toolchain file, the build type.
function(wordbench_toolchain_key languages result)
    set(key "build type ${CMAKE_BUILD_TYPE}\nsystem ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}\n")
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    foreach(language IN LISTS languages)
        if(CMAKE_${language}_COMPILER)
            file(REAL_PATH ${CMAKE_${language}_COMPILER} compiler)
            string(APPEND key "${language} ${compiler} ${CMAKE_${language}_COMPILER_ID} "
                              "${CMAKE_${language}_COMPILER_VERSION} [${CMAKE_${language}_FLAGS}] "
                              "[${CMAKE_${language}_FLAGS_${config}}]\n")
        endif()
    endforeach()
    if(CMAKE_TOOLCHAIN_FILE)
        file(SHA256 ${CMAKE_TOOLCHAIN_FILE} toolchain)
        string(APPEND key "toolchain file ${toolchain}\n")
    endif()
    foreach(language IN LISTS languages)
        wordbench_system_headers(${language} headers)
        string(APPEND key "${language} system headers ${headers}\n")
    endforeach()
    # How a recipe builds is part of what it makes.
    file(SHA256 ${CMAKE_CURRENT_FUNCTION_LIST_FILE} recipes)
    string(APPEND key "recipes ${recipes}\n"
                      "position-independent ${CMAKE_POSITION_INDEPENDENT_CODE}\n"
                      "options ${WORDBENCH_THIRD_PARTY_COMPILE_OPTIONS}\n")
    set(${result} "${key}" PARENT_SCOPE)
endfunction()

# The short name of the toolchain in an entry's name: the id and version of
# the compiler of the first of <languages> (a library in C is built with the
# C compiler, whichever the C++ one is), and the target where it is not this
# machine.
function(wordbench_toolchain_tag languages result)
    list(GET languages 0 language)
    string(TOLOWER "${CMAKE_${language}_COMPILER_ID}-${CMAKE_${language}_COMPILER_VERSION}" tag)
    if(CMAKE_CROSSCOMPILING)
        string(TOLOWER "${tag}-${CMAKE_SYSTEM_NAME}" tag)
    endif()
    set(${result} ${tag} PARENT_SCOPE)
endfunction()

# wordbench_third_party(<library> <name> <source-dir> <languages> <key>
# <recipe>): this build takes <library>, as wordbench_third_party_library
# describes; named by its module when included, before any is asked for, so
# that those to be made are fetched in one go and built at the same time.
function(wordbench_third_party library name source_dir languages key recipe)
    get_property(prepared GLOBAL PROPERTY wordbench_third_party_prepared)
    if(prepared)
        message(FATAL_ERROR "${library} is named after the third-party libraries were prepared")
    endif()
    if(source_dir)
        set(version local)
        set(text "${name} (sources from ${source_dir})")
        string(PREPEND key "sources in ${source_dir}\n")
    else()
        wordbench_fetches(${library})
        wordbench_third_party_pin(${library} pin)
        set(version ${pin_VERSION})
        set(text "${name} ${pin_UPSTREAM_VERSION} (Debian ${pin_VERSION})")
        string(PREPEND key "pinned ${pin_PACKAGE} ${pin_VERSION} ${pin_SHA256}\n")
    endif()
    wordbench_toolchain_key("${languages}" toolchain)
    wordbench_toolchain_tag("${languages}" tag)
    string(SHA256 hash "${library} ${version}\n${key}\n${toolchain}")
    string(SUBSTRING ${hash} 0 16 hash)
    set_property(GLOBAL APPEND PROPERTY wordbench_third_party_libraries ${library})
    set_property(GLOBAL PROPERTY wordbench_third_party_${library}
        "${WORDBENCH_CACHE_DIR}/builds/${library}-${version}-${tag}-${hash}")
    set_property(GLOBAL PROPERTY wordbench_third_party_${library}_text "${text}")
    set_property(GLOBAL PROPERTY wordbench_third_party_${library}_version ${version})
    set_property(GLOBAL PROPERTY wordbench_third_party_${library}_key "${library} ${version}\n${key}\n${toolchain}")
    set_property(GLOBAL PROPERTY wordbench_third_party_${library}_recipe ${recipe})
    set_property(GLOBAL PROPERTY wordbench_third_party_${library}_source "${source_dir}")
endfunction()

# wordbench_entry_checksums(<dir> <result-var>): the SHA-256 and path of every
# file of the entry <dir> but its marker, one line each, in one order.
function(wordbench_entry_checksums dir result)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
    list(REMOVE_ITEM files .complete)
    list(SORT files)
    set(lines "")
    foreach(file IN LISTS files)
        file(SHA256 ${dir}/${file} sum)
        string(APPEND lines "${sum}  ${file}\n")
    endforeach()
    set(${result} "${lines}" PARENT_SCOPE)
endfunction()

# wordbench_entry_intact(<dir> <result-var>): whether the entry <dir> was
# made whole and holds the files it was made with, unchanged (its marker,
# .complete, lists their checksums).
function(wordbench_entry_intact dir result)
    set(${result} FALSE PARENT_SCOPE)
    if(NOT EXISTS ${dir}/.complete)
        return()
    endif()
    file(READ ${dir}/.complete recorded)
    wordbench_entry_checksums(${dir} now)
    if(NOT recorded STREQUAL "" AND recorded STREQUAL now)
        set(${result} TRUE PARENT_SCOPE)
    endif()
endfunction()

function(wordbench_third_party_library entry text library)
    wordbench_third_party_prepare()
    get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
    get_property(what GLOBAL PROPERTY wordbench_third_party_${library}_text)
    set(${text} "${what}" PARENT_SCOPE)
    set(${entry} "" PARENT_SCOPE)
    if(EXISTS ${dir}/.complete)
        set_property(GLOBAL APPEND PROPERTY wordbench_third_party_entries ${dir})
        set(${entry} ${dir} PARENT_SCOPE)
    endif()
endfunction()

# Every library named whose entry is missing is made: its sources fetched
# (the pinned ones, in one go), then, under each entry's lock, built, all at
# once, each by its recipe written out as a script.
function(wordbench_third_party_prepare)
    get_property(prepared GLOBAL PROPERTY wordbench_third_party_prepared)
    if(prepared)
        return()
    endif()
    set_property(GLOBAL PROPERTY wordbench_third_party_prepared TRUE)
    get_property(libraries GLOBAL PROPERTY wordbench_third_party_libraries)
    set(missing)
    foreach(library IN LISTS libraries)
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        get_property(version GLOBAL PROPERTY wordbench_third_party_${library}_version)
        wordbench_entry_intact(${dir} intact)
        if(intact)
            message(STATUS "${library} ${version}: built before for this toolchain and these flags, in ${dir}")
        else()
            if(EXISTS ${dir}/.complete)
                message(STATUS "${library} ${version}: the files in ${dir} differ from those built; "
                               "built again, from the verified sources")
            endif()
            list(APPEND missing ${library})
        endif()
    endforeach()
    if(NOT missing)
        return()
    endif()
    # The sources of those to make.
    set(buildable)
    foreach(library IN LISTS missing)
        get_property(source GLOBAL PROPERTY wordbench_third_party_${library}_source)
        if(NOT source)
            wordbench_third_party_source(${library} source)
            if(NOT source)
                continue()
            endif()
            set_property(GLOBAL PROPERTY wordbench_third_party_${library}_source "${source}")
        endif()
        list(APPEND buildable ${library})
    endforeach()
    # Those no other build is making are made first, at once; then, waiting
    # for the others' locks (in one order, so that builds waiting for
    # several never wait on each other in a circle), whatever another build
    # did not make meanwhile.
    file(MAKE_DIRECTORY ${WORDBENCH_CACHE_DIR}/builds)
    set(ordered)
    foreach(library IN LISTS buildable)
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        list(APPEND ordered "${dir}|${library}")
    endforeach()
    list(SORT ordered)
    set(now)
    set(later)
    foreach(item IN LISTS ordered)
        string(REGEX REPLACE "^.*[|]" "" library "${item}")
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        file(LOCK ${dir}.lock GUARD FUNCTION TIMEOUT 0 RESULT_VARIABLE locked)
        if(locked EQUAL 0)
            list(APPEND now ${library})
        else()
            list(APPEND later ${library})
        endif()
    endforeach()
    wordbench_third_party_build(${now})
    foreach(library IN LISTS now)
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        file(LOCK ${dir}.lock RELEASE)
    endforeach()
    foreach(library IN LISTS later)
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        file(LOCK ${dir}.lock GUARD FUNCTION TIMEOUT 3600 RESULT_VARIABLE locked)
        if(NOT locked EQUAL 0)
            message(FATAL_ERROR "${library}: could not lock ${dir}.lock: ${locked}")
        endif()
    endforeach()
    wordbench_third_party_build(${later})
endfunction()

# wordbench_third_party_build(<library>...): each <library>, whose lock is
# held, built at the same time where its entry is still missing.
function(wordbench_third_party_build)
    set(commands)
    set(made)
    foreach(library IN LISTS ARGN)
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        get_property(version GLOBAL PROPERTY wordbench_third_party_${library}_version)
        wordbench_entry_intact(${dir} intact)
        if(intact)
            message(STATUS "${library} ${version}: built meanwhile by another build, in ${dir}")
            continue()
        endif()
        message(STATUS "${library} ${version}: building it for this toolchain and these flags, into ${dir}")
        set(work ${dir}.work)
        file(REMOVE_RECURSE ${work} ${dir})
        file(MAKE_DIRECTORY ${work})
        set_property(GLOBAL PROPERTY wordbench_recipe_script ${work}/recipe.cmake)
        file(WRITE ${work}/recipe.cmake "# ${library} ${version}, into ${work}/install\n")
        get_property(recipe GLOBAL PROPERTY wordbench_third_party_${library}_recipe)
        get_property(source GLOBAL PROPERTY wordbench_third_party_${library}_source)
        cmake_language(CALL ${recipe} ${source} ${work}/build ${work}/install)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -P ${work}/recipe.cmake)
        list(APPEND made ${library})
    endforeach()
    if(NOT made)
        return()
    endif()
    # All at once: the commands of one execute_process run at the same time
    # (as a pipeline, which none of them reads or writes).
    execute_process(${commands} RESULTS_VARIABLE statuses OUTPUT_QUIET ERROR_QUIET)
    foreach(library status IN ZIP_LISTS made statuses)
        get_property(dir GLOBAL PROPERTY wordbench_third_party_${library})
        set(work ${dir}.work)
        if(NOT status EQUAL 0)
            set(why "its recipe ${work}/recipe.cmake failed (${status})")
            if(EXISTS ${work}/failed.txt)
                file(READ ${work}/failed.txt why)
            endif()
            message(FATAL_ERROR "${library}: ${why}")
        endif()
        get_property(key GLOBAL PROPERTY wordbench_third_party_${library}_key)
        file(WRITE ${work}/install/key.txt "${key}")
        wordbench_entry_checksums(${work}/install checksums)
        file(RENAME ${work}/install ${dir})
        file(WRITE ${dir}/.complete "${checksums}")
        file(REMOVE_RECURSE ${work})
    endforeach()
endfunction()

# wordbench_recipe_code(<code>...): CMake code a recipe's script runs, in
# the order given.
function(wordbench_recipe_code)
    get_property(script GLOBAL PROPERTY wordbench_recipe_script)
    string(JOIN "" code ${ARGN})
    file(APPEND ${script} "${code}\n")
endfunction()

# wordbench_recipe_argument(<result-var> <value>): <value> as one argument of
# CMake code.
function(wordbench_recipe_argument result value)
    set(${result} "[==[${value}]==]" PARENT_SCOPE)
endfunction()

# wordbench_run_step(<what> <log> COMMAND...): one step of a recipe, its
# output in <log>; a step that fails stops the recipe and the configure,
# pointing at the log.
function(wordbench_run_step what log)
    set(command)
    foreach(argument IN LISTS ARGN)
        wordbench_recipe_argument(quoted "${argument}")
        string(APPEND command " ${quoted}")
    endforeach()
    get_property(script GLOBAL PROPERTY wordbench_recipe_script)
    get_filename_component(work ${script} DIRECTORY)
    wordbench_recipe_argument(log_argument "${log}")
    wordbench_recipe_argument(failed "${work}/failed.txt")
    wordbench_recipe_argument(said "${what} failed; its output: ${log}")
    wordbench_recipe_code(
        "execute_process(COMMAND${command} OUTPUT_FILE ${log_argument} ERROR_FILE ${log_argument} "
        "RESULT_VARIABLE status)\n"
        "if(NOT status EQUAL 0)\n"
        "    file(WRITE ${failed} ${said})\n"
        "    message(FATAL_ERROR ${said})\n"
        "endif()")
endfunction()

# wordbench_recipe_copy(<file> <folder>): a recipe's step that copies <file>
# into <folder>.
function(wordbench_recipe_copy file folder)
    wordbench_recipe_argument(file "${file}")
    wordbench_recipe_argument(folder "${folder}")
    wordbench_recipe_code("file(COPY ${file} DESTINATION ${folder})")
endfunction()

# How many compilers a recipe runs at once.
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL} AND NOT "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
    set(wordbench_third_party_jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
    cmake_host_system_information(RESULT wordbench_third_party_jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()

# wordbench_third_party_source(<library> <result-var>): the unpacked pinned
# sources of <library>, or "" where they cannot be had (after the warning).
# The first call fetches every pinned library this build takes (as
# wordbench_fetches named them) that is not there yet, in one go.
set_property(GLOBAL PROPERTY wordbench_third_party_fetched FALSE)
function(wordbench_third_party_source library result)
    get_property(fetched GLOBAL PROPERTY wordbench_third_party_fetched)
    if(NOT fetched)
        set_property(GLOBAL PROPERTY wordbench_third_party_fetched TRUE)
        get_property(wanted GLOBAL PROPERTY wordbench_third_party_fetch)
        list(REMOVE_DUPLICATES wanted)
        wordbench_pinned_sources(sources ${wanted})
        foreach(name IN LISTS wanted)
            set_property(GLOBAL PROPERTY wordbench_third_party_source_${name} "${sources_${name}}")
        endforeach()
    endif()
    get_property(wanted GLOBAL PROPERTY wordbench_third_party_fetch)
    if(NOT library IN_LIST wanted)
        message(FATAL_ERROR "${library}'s sources are asked for, but were not named to be fetched")
    endif()
    get_property(tree GLOBAL PROPERTY wordbench_third_party_source_${library})
    set(${result} "${tree}" PARENT_SCOPE)
endfunction()

# wordbench_fetches(<library>): this build takes <library>'s pinned sources.
function(wordbench_fetches library)
    get_property(fetched GLOBAL PROPERTY wordbench_third_party_fetched)
    if(fetched)
        message(FATAL_ERROR "${library} is wanted after the pinned sources were fetched")
    endif()
    set_property(GLOBAL APPEND PROPERTY wordbench_third_party_fetch ${library})
endfunction()

# wordbench_built_in(<text>): <text> ("Capstone 4.0.2 (Debian 4.0.2-5)")
# names a library built into wordbench-bench, as its --version lists them.
function(wordbench_built_in text)
    set_property(GLOBAL APPEND PROPERTY wordbench_built_in "${text}")
endfunction()

# The generator and its settings, for a recipe's own CMake build.
set(wordbench_third_party_generator -G ${CMAKE_GENERATOR})
if(CMAKE_GENERATOR_PLATFORM)
    list(APPEND wordbench_third_party_generator -A ${CMAKE_GENERATOR_PLATFORM})
endif()
if(CMAKE_GENERATOR_TOOLSET)
    list(APPEND wordbench_third_party_generator -T ${CMAKE_GENERATOR_TOOLSET})
endif()
if(CMAKE_MAKE_PROGRAM)
    list(APPEND wordbench_third_party_generator -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
endif()
set(wordbench_third_party_config ${CMAKE_BUILD_TYPE})
if(NOT wordbench_third_party_config)
    set(wordbench_third_party_config Release)
endif()

# wordbench_cmake_recipe(<what> <source> <build> <install> <cache-arg>...):
# configures, builds and installs a CMake project with the build's
# toolchain, build type and the third-party options (and <cache-arg>s).
function(wordbench_cmake_recipe what source build install)
    # The folders mapped away are given as options of their own, from a file
    # the project includes, not joined into the flags: a path may hold spaces.
    set(maps ${build}/../prefix-maps.cmake)
    set(code "")
    if(NOT MSVC)
        foreach(folder IN ITEMS "${source}" "${build}")
            wordbench_recipe_argument(option "-ffile-prefix-map=${folder}/=")
            string(APPEND code "add_compile_options(${option})\n")
        endforeach()
    endif()
    file(WRITE ${maps} "${code}")
    list(JOIN WORDBENCH_THIRD_PARTY_COMPILE_OPTIONS " " options)
    set(toolchain)
    if(CMAKE_TOOLCHAIN_FILE)
        set(toolchain -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
    endif()
    set(compilers)
    foreach(language C CXX)
        if(CMAKE_${language}_COMPILER)
            list(APPEND compilers -DCMAKE_${language}_COMPILER=${CMAKE_${language}_COMPILER}
                 "-DCMAKE_${language}_FLAGS=${CMAKE_${language}_FLAGS} ${options}")
        endif()
    endforeach()
    file(MAKE_DIRECTORY ${build})
    wordbench_run_step("${what}: configure" ${build}/../configure.log
        ${CMAKE_COMMAND} -S ${source} -B ${build} ${wordbench_third_party_generator} ${toolchain}
        -DCMAKE_BUILD_TYPE=${wordbench_third_party_config}
        -DCMAKE_INSTALL_PREFIX=${install} -DCMAKE_INSTALL_LIBDIR=lib
        -DCMAKE_PROJECT_INCLUDE=${maps} ${compilers}
        -DCMAKE_POSITION_INDEPENDENT_CODE=${CMAKE_POSITION_INDEPENDENT_CODE}
        -DCMAKE_MSVC_RUNTIME_LIBRARY=${CMAKE_MSVC_RUNTIME_LIBRARY}
        -DBUILD_SHARED_LIBS=OFF ${ARGN})
    wordbench_run_step("${what}: build" ${build}/../build.log
        ${CMAKE_COMMAND} --build ${build} --config ${wordbench_third_party_config}
        --parallel ${wordbench_third_party_jobs})
    wordbench_run_step("${what}: install" ${build}/../install.log
        ${CMAKE_COMMAND} --install ${build} --config ${wordbench_third_party_config})
endfunction()
