# The notices of third-party code linked into the programs. The Windows
# programs carry the C++ runtime, MinGW-w64's start-up code and threads
# library; wordbench-bench, on every platform, Google Benchmark, Capstone and
# nlohmann-json, and on Linux libunwind, linked statically. Their licences
# ask that a binary distribution reproduce their notices, so the packages
# carry THIRD-PARTY-NOTICES.txt. On Linux the window's libraries are the system's
# shared ones, with the system's notices.

# wordbench_linked_in(<what> <licence-file>...): <what> is linked into a
# program, under the licence texts in the files named.
function(wordbench_linked_in what)
    set_property(GLOBAL APPEND PROPERTY wordbench_linked_in "${what}")
    set_property(GLOBAL PROPERTY "wordbench_linked_in_files:${what}" ${ARGN})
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
