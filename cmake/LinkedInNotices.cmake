# The notices of third-party code linked into the programs. The Windows
# programs carry the C++ runtime, MinGW-w64's start-up code and threads
# library; wordbench-bench, on every platform, Google Benchmark, Capstone,
# nlohmann-json and fmt, and on Linux libunwind, linked statically. Their licences
# ask that a binary distribution reproduce their notices, so the packages
# carry THIRD-PARTY-NOTICES.txt. On Linux the window's libraries are the system's
# shared ones, with the system's notices.
#
# What is recorded here is the one account of that code: the notices of both
# platforms, the .deb's copyright file and its Static-Built-Using field are
# all written from it.

include(ThirdPartyPins)

# wordbench_linked_in(<what> <licence-file>...
#                     [FROM <library> <source-dir> <cache-entry>]
#                     [SOURCE_PACKAGE <package> VERSION <version> DEP5 <copyright-file>]):
# <what> is linked into a program, under the licence texts in the files named.
# FROM: it is the pinned <library> of the third-party cache, built in
# <cache-entry>, unless <source-dir> names sources of the builder's own,
# whose version nothing states. SOURCE_PACKAGE: built from the Debian source
# package <package> at <version>, whose holders and licences the
# machine-readable <copyright-file> states.
function(wordbench_linked_in what)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SOURCE_PACKAGE;VERSION;DEP5" "FROM")
    if(arg_FROM)
        list(GET arg_FROM 0 library)
        list(LENGTH arg_FROM given)
        if(given EQUAL 3)
            list(GET arg_FROM 1 source_dir)
            list(GET arg_FROM 2 entry)
        else()
            # An empty <source-dir>, the pinned sources.
            set(source_dir "")
            list(GET arg_FROM 1 entry)
        endif()
        if(NOT source_dir)
            wordbench_third_party_pin(${library} pin)
            set(arg_SOURCE_PACKAGE ${pin_PACKAGE})
            set(arg_VERSION ${pin_VERSION})
            set(arg_DEP5 ${entry}/debian/copyright)
        else()
            wordbench_linked_in_unrecorded("${what}, from the sources in ${source_dir}")
        endif()
    endif()
    set_property(GLOBAL APPEND PROPERTY wordbench_linked_in "${what}")
    set_property(GLOBAL PROPERTY "wordbench_linked_in_files:${what}" ${arg_UNPARSED_ARGUMENTS})
    set_property(GLOBAL PROPERTY "wordbench_linked_in_source:${what}" "${arg_SOURCE_PACKAGE}")
    set_property(GLOBAL PROPERTY "wordbench_linked_in_version:${what}" "${arg_VERSION}")
    set_property(GLOBAL PROPERTY "wordbench_linked_in_dep5:${what}" "${arg_DEP5}")
endfunction()

# wordbench_linked_in_unrecorded(<what>): <what> is linked in from code that
# no source package and version names (sources at hand, headers no Debian
# package installed), which the copyright file and Static-Built-Using cannot
# name: the packages are refused (wordbench_unrecorded).
function(wordbench_linked_in_unrecorded what)
    set_property(GLOBAL APPEND PROPERTY wordbench_linked_in_unrecorded "${what}")
endfunction()

# wordbench_unrecorded(<result-var>): what wordbench_linked_in_unrecorded
# named, one text, or "".
function(wordbench_unrecorded result)
    get_property(unrecorded GLOBAL PROPERTY wordbench_linked_in_unrecorded)
    list(JOIN unrecorded "; " text)
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# wordbench_keep_debian_copyright(<source-dir> <install-dir>): in a recipe of
# the third-party cache, keeps the machine-readable copyright of a Debian
# source tree with what is built from it, for the packages' copyright file.
function(wordbench_keep_debian_copyright source install)
    wordbench_recipe_argument(copyright "${source}/debian/copyright")
    wordbench_recipe_argument(folder "${install}/debian")
    wordbench_recipe_code("if(EXISTS ${copyright})\n"
                          "    file(COPY ${copyright} DESTINATION ${folder})\n"
                          "endif()")
endfunction()

# wordbench_write_notices(<file>): writes every notice recorded, in the order
# recorded, to <file>, or nothing when there is none; with Windows line ends
# for a Windows build.
function(wordbench_write_notices file)
    get_property(linked GLOBAL PROPERTY wordbench_linked_in)
    if(NOT linked)
        return()
    endif()
    set(text "Third-party code linked into the programs of this package, and its notices.\n")
    foreach(what IN LISTS linked)
        string(APPEND text "\n\n==== ${what}\n")
        get_property(package GLOBAL PROPERTY "wordbench_linked_in_source:${what}")
        if(package)
            get_property(version GLOBAL PROPERTY "wordbench_linked_in_version:${what}")
            string(APPEND text "\nBuilt from Debian's source package ${package}, version ${version}.\n")
        endif()
        get_property(files GLOBAL PROPERTY "wordbench_linked_in_files:${what}")
        foreach(notice IN LISTS files)
            file(READ ${notice} content)
            get_filename_component(name ${notice} NAME)
            string(APPEND text "\n---- ${name}\n\n${content}")
        endforeach()
    endforeach()
    string(REPLACE "\r\n" "\n" text "${text}")
    if(WIN32)
        # For the text editors a double click opens.
        string(REPLACE "\n" "\r\n" text "${text}")
    endif()
    file(WRITE ${file} "${text}")
endfunction()

# wordbench_static_built_using(<result-var>): the source packages linked in,
# as a .deb's Static-Built-Using field names them ("package (= version), ..."),
# so that security tracking finds the program when one of them is fixed.
function(wordbench_static_built_using result)
    get_property(linked GLOBAL PROPERTY wordbench_linked_in)
    set(entries)
    foreach(what IN LISTS linked)
        get_property(package GLOBAL PROPERTY "wordbench_linked_in_source:${what}")
        get_property(version GLOBAL PROPERTY "wordbench_linked_in_version:${what}")
        if(package)
            list(APPEND entries "${package} (= ${version})")
        endif()
    endforeach()
    list(SORT entries)
    list(JOIN entries ", " field)
    set(${result} "${field}" PARENT_SCOPE)
endfunction()

# Copyright files are split into paragraphs here, and CMake splits lists at
# semicolons and keeps brackets together: those are held as characters no
# copyright file has while the text is taken apart.
string(ASCII 29 wordbench_dep5_semicolon)
string(ASCII 30 wordbench_dep5_open)
string(ASCII 31 wordbench_dep5_close)

# wordbench_masked_lines(<file> <result-var>): the lines of <file>, each
# whole, its semicolons held as wordbench_dep5_semicolon.
function(wordbench_masked_lines file result)
    file(READ ${file} text)
    string(REPLACE ";" "${wordbench_dep5_semicolon}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${result} "${lines}" PARENT_SCOPE)
endfunction()

# wordbench_dep5_split(<text> <result-var>): the paragraphs of the
# machine-readable copyright <text>, each stripped, its semicolons and
# brackets held as above.
function(wordbench_dep5_split text result)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE ";" "${wordbench_dep5_semicolon}" text "${text}")
    string(REPLACE "[" "${wordbench_dep5_open}" text "${text}")
    string(REPLACE "]" "${wordbench_dep5_close}" text "${text}")
    string(REGEX REPLACE "\n([ \t]*\n)+" ";" split "${text}")
    set(paragraphs)
    foreach(paragraph IN LISTS split)
        string(STRIP "${paragraph}" paragraph)
        list(APPEND paragraphs "${paragraph}")
    endforeach()
    set(${result} "${paragraphs}" PARENT_SCOPE)
endfunction()

# wordbench_dep5_licence_name(<paragraph> <result-var>): the licence that
# <paragraph> defines, where it is a licence paragraph ("License: <name>"
# first); <result-var> is left undefined where it is none.
function(wordbench_dep5_licence_name paragraph result)
    if(paragraph MATCHES "^License:[ \t]*([^\n]*)")
        string(STRIP "${CMAKE_MATCH_1}" name)
        set(${result} "${name}" PARENT_SCOPE)
    else()
        unset(${result} PARENT_SCOPE)
    endif()
endfunction()

# wordbench_dep5_licence_text(<paragraph> <result-var>): the text of the
# licence paragraph <paragraph>, its first line aside, with its white space
# folded, to compare with another.
function(wordbench_dep5_licence_text paragraph result)
    string(FIND "${paragraph}" "\n" first_line_end)
    set(text "")
    if(first_line_end GREATER_EQUAL 0)
        math(EXPR first_line_end "${first_line_end} + 1")
        string(SUBSTRING "${paragraph}" ${first_line_end} -1 text)
    endif()
    string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
    string(STRIP "${text}" text)
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# wordbench_dep5_rename(<expression-var> <name> <new-name>): <name> in the
# licence expression held in <expression-var> becomes <new-name>.
function(wordbench_dep5_rename expression_var name new_name)
    string(REGEX REPLACE "([][.+*?^$(){}|\\])" "\\\\\\1" pattern "${name}")
    string(REGEX REPLACE "(^|[ \t,(])${pattern}([ \t,)]|$)" "\\1${new_name}\\2" expression
           "${${expression_var}}")
    set(${expression_var} "${expression}" PARENT_SCOPE)
endfunction()

# wordbench_dep5_paragraphs(<copyright-file> <prefix> <package> <comment> <defined-var> <result-var>):
# the paragraphs of the machine-readable <copyright-file> that speak of the
# code, its Files patterns under <prefix>/, the first with <comment>; the
# Debian packaging's own (debian/*), not built into anything, left out. Of its
# licence paragraphs, those the code names. <defined-var> is the list of
# licence names already defined, each of whose texts the global property
# wordbench_dep5_licence:<name> holds: a licence of the same name and text is
# not defined again, and one of a name already defined with another text
# (two projects' BSD-3-clause, whose clauses differ) is defined anew as
# <name>~<package>. <defined-var> gains the names defined.
function(wordbench_dep5_paragraphs dep5 prefix package comment defined_var result)
    file(READ ${dep5} text)
    wordbench_dep5_split("${text}" paragraphs)
    set(names ${${defined_var}})
    # The licence paragraphs first, which the Files paragraphs are named by.
    set(licences_text "")
    set(renamed)
    foreach(paragraph IN LISTS paragraphs)
        wordbench_dep5_licence_name("${paragraph}" licence_name)
        if(DEFINED licence_name)
            set("licence_${licence_name}" "${paragraph}")
        endif()
    endforeach()
    set(files_text "")
    foreach(paragraph IN LISTS paragraphs)
        if(NOT paragraph MATCHES "^Files:([^\n]*(\n[ \t][^\n]*)*)")
            continue()
        endif()
        string(REGEX MATCHALL "[^ \t\n]+" patterns "${CMAKE_MATCH_1}")
        set(code ${patterns})
        list(FILTER code EXCLUDE REGEX "^debian/")
        if(NOT code)
            continue()
        endif()
        list(TRANSFORM patterns PREPEND "${prefix}/")
        list(JOIN patterns "\n " patterns)
        string(REGEX REPLACE "^Files:[^\n]*(\n[ \t][^\n]*)*" "Files: ${patterns}" paragraph "${paragraph}")
        if(paragraph MATCHES "\nLicense:[ \t]*([^\n]*)")
            set(expression "${CMAKE_MATCH_1}")
            # A licence expression names licences joined by "or", "and"
            # or commas; "X with Y exception" is the name of one.
            string(REGEX REPLACE "[ \t]+(or|and)[ \t]+|[ \t]*,[ \t]*|[()]" ";" used "${expression}")
            foreach(name IN LISTS used)
                string(STRIP "${name}" name)
                if(NOT name OR NOT DEFINED "licence_${name}")
                    continue()
                endif()
                wordbench_dep5_licence_text("${licence_${name}}" own)
                set(defined_as "")
                foreach(candidate "${name}" "${name}~${package}")
                    get_property(known GLOBAL PROPERTY "wordbench_dep5_licence:${candidate}")
                    if(NOT candidate IN_LIST names)
                        # Not defined yet: defined here, as it stands but for its name.
                        string(REGEX REPLACE "^License:[^\n]*" "License: ${candidate}" defined
                               "${licence_${name}}")
                        string(APPEND licences_text "\n${defined}\n")
                        set_property(GLOBAL PROPERTY "wordbench_dep5_licence:${candidate}" "${own}")
                        list(APPEND names "${candidate}")
                        set(defined_as "${candidate}")
                        break()
                    elseif(known STREQUAL own)
                        set(defined_as "${candidate}")
                        break()
                    endif()
                endforeach()
                if(NOT defined_as)
                    message(FATAL_ERROR "${dep5}: two texts of the licence ${name} for ${package}")
                endif()
                if(NOT defined_as STREQUAL name)
                    wordbench_dep5_rename(expression "${name}" "${defined_as}")
                endif()
            endforeach()
            string(REGEX REPLACE "\nLicense:[ \t]*[^\n]*" "\nLicense: ${expression}" paragraph "${paragraph}")
        endif()
        if(files_text STREQUAL "" AND NOT paragraph MATCHES "\nComment:")
            string(APPEND paragraph "\nComment: ${comment}")
        endif()
        string(APPEND files_text "\n${paragraph}\n")
    endforeach()
    set(out "${files_text}${licences_text}")
    string(REPLACE "${wordbench_dep5_semicolon}" ";" out "${out}")
    string(REPLACE "${wordbench_dep5_open}" "[" out "${out}")
    string(REPLACE "${wordbench_dep5_close}" "]" out "${out}")
    set(${defined_var} ${names} PARENT_SCOPE)
    set(${result} "${out}" PARENT_SCOPE)
endfunction()

# wordbench_dep5_of_notice(<notice> <files> <licence> <phrase> <file>): writes
# to <file> the machine-readable copyright of <files>, a file whose own
# <notice> (its copyright lines, then its licence) states its holders and its
# licence, under the name <licence>, whose text the notice has; the notice
# must say <phrase> of it, which tells that licence from others, so that a
# notice that comes to say another is not named by the old name.
function(wordbench_dep5_of_notice notice files licence phrase file)
    wordbench_masked_lines(${notice} lines)
    list(JOIN lines " " folded)
    string(REGEX REPLACE "[ \t\n]+" " " folded "${folded}")
    string(FIND "${folded}" "${phrase}" at)
    if(at LESS 0)
        message(FATAL_ERROR "${notice}: no longer the ${licence} licence, which says \"${phrase}\"")
    endif()
    # Its copyright lines, then its licence: one space in, with a lone dot
    # for an empty line.
    set(holders)
    set(permission)
    set(gap FALSE)
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(NOT permission AND line MATCHES "^Copyright[ \t]*(\\(C\\)|©)?[ \t]*(.+)$")
            list(APPEND holders "${CMAKE_MATCH_2}")
        elseif(line STREQUAL "")
            set(gap ${permission})
        else()
            if(gap)
                list(APPEND permission " .")
                set(gap FALSE)
            endif()
            list(APPEND permission " ${line}")
        endif()
    endforeach()
    list(JOIN holders "\n " holders)
    list(JOIN permission "\n" permission)
    set(out "Files: ${files}\nCopyright: ${holders}\nLicense: ${licence}\n\nLicense: ${licence}\n${permission}\n")
    string(REPLACE "${wordbench_dep5_semicolon}" ";" out "${out}")
    file(WRITE ${file} "${out}")
endfunction()

# wordbench_write_copyright(<project-copyright> <file>): writes to <file> the
# machine-readable copyright of the packages: <project-copyright>, the
# project's own, followed by the paragraphs of each library linked in, from
# its Debian copyright file, under third-party/<package>_<version>/.
function(wordbench_write_copyright input file)
    file(READ ${input} text)
    string(REGEX REPLACE "\n+$" "\n" text "${text}")
    # The project's own licences, defined first.
    wordbench_dep5_split("${text}" own)
    set(defined)
    foreach(paragraph IN LISTS own)
        wordbench_dep5_licence_name("${paragraph}" licence_name)
        if(DEFINED licence_name)
            wordbench_dep5_licence_text("${paragraph}" licence)
            set_property(GLOBAL PROPERTY "wordbench_dep5_licence:${licence_name}" "${licence}")
            list(APPEND defined "${licence_name}")
        endif()
    endforeach()
    get_property(linked GLOBAL PROPERTY wordbench_linked_in)
    foreach(what IN LISTS linked)
        get_property(dep5 GLOBAL PROPERTY "wordbench_linked_in_dep5:${what}")
        if(NOT dep5)
            continue()
        endif()
        if(NOT EXISTS ${dep5})
            message(WARNING "No copyright file of ${what} at ${dep5}: the packages' copyright does not name it")
            continue()
        endif()
        get_property(package GLOBAL PROPERTY "wordbench_linked_in_source:${what}")
        get_property(version GLOBAL PROPERTY "wordbench_linked_in_version:${what}")
        wordbench_dep5_paragraphs(${dep5} "third-party/${package}_${version}" ${package}
            "${what}: Debian's source package ${package}, version ${version}" defined paragraphs)
        string(APPEND text "${paragraphs}")
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()
