# The one reader of third-party-pins.txt, for every CMake file that needs to
# know which third-party source a build takes, at which version.
#
# WORDBENCH_THIRD_PARTY_PINS_FILE: the file.
# WORDBENCH_PINNED_LIBRARIES: the libraries it pins, in its order.
# wordbench_third_party_pin(<library> <prefix>) sets <prefix>_PACKAGE (the
# Debian source package), <prefix>_VERSION (its version, Debian's, as pinned),
# <prefix>_UPSTREAM_VERSION (the library's own: without epoch and Debian
# revision), <prefix>_SHA256 (of the version's .dsc) and <prefix>_USE
# ("linked" for a library compiled into a program, "protocol" for sources of
# which only a protocol description is taken, to generate code from); a
# library the file does not pin stops the configure.
include_guard(GLOBAL)

set(WORDBENCH_THIRD_PARTY_PINS_FILE ${CMAKE_CURRENT_LIST_DIR}/third-party-pins.txt)
if(NOT CMAKE_SCRIPT_MODE_FILE)
    # A changed pin configures again.
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${WORDBENCH_THIRD_PARTY_PINS_FILE})
endif()

set(WORDBENCH_PINNED_LIBRARIES)
file(STRINGS ${WORDBENCH_THIRD_PARTY_PINS_FILE} wordbench_pin_lines)
foreach(wordbench_pin_line IN LISTS wordbench_pin_lines)
    if(wordbench_pin_line MATCHES "^[ \t]*(#|$)")
        continue()
    endif()
    string(REGEX MATCH
        "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+([^ \t]+)[ \t]+([0-9a-f]+)([ \t]+(linked|protocol))?[ \t]*$"
        wordbench_pin_fields "${wordbench_pin_line}")
    string(LENGTH "${CMAKE_MATCH_4}" wordbench_pin_length)
    if(NOT wordbench_pin_fields OR NOT wordbench_pin_length EQUAL 64)
        message(FATAL_ERROR "${WORDBENCH_THIRD_PARTY_PINS_FILE}: not 'library source-package "
                            "version sha256-of-the-dsc [linked|protocol]': ${wordbench_pin_line}")
    endif()
    set(wordbench_pin_use linked)
    if(CMAKE_MATCH_6)
        set(wordbench_pin_use ${CMAKE_MATCH_6})
    endif()
    set(wordbench_pin_library ${CMAKE_MATCH_1})
    list(APPEND WORDBENCH_PINNED_LIBRARIES ${wordbench_pin_library})
    set(wordbench_pin_${wordbench_pin_library}_PACKAGE ${CMAKE_MATCH_2})
    set(wordbench_pin_${wordbench_pin_library}_VERSION ${CMAKE_MATCH_3})
    set(wordbench_pin_${wordbench_pin_library}_SHA256 ${CMAKE_MATCH_4})
    set(wordbench_pin_${wordbench_pin_library}_USE ${wordbench_pin_use})
    string(REGEX REPLACE "^[0-9]+:" "" wordbench_pin_upstream ${CMAKE_MATCH_3})
    string(REGEX REPLACE "-[^-]*$" "" wordbench_pin_upstream ${wordbench_pin_upstream})
    set(wordbench_pin_${wordbench_pin_library}_UPSTREAM_VERSION ${wordbench_pin_upstream})
endforeach()
unset(wordbench_pin_lines)
unset(wordbench_pin_library)
unset(wordbench_pin_upstream)
unset(wordbench_pin_fields)
unset(wordbench_pin_length)
unset(wordbench_pin_use)

function(wordbench_third_party_pin library prefix)
    if(NOT library IN_LIST WORDBENCH_PINNED_LIBRARIES)
        message(FATAL_ERROR "${WORDBENCH_THIRD_PARTY_PINS_FILE} pins no ${library}")
    endif()
    foreach(field PACKAGE VERSION UPSTREAM_VERSION SHA256 USE)
        set(${prefix}_${field} ${wordbench_pin_${library}_${field}} PARENT_SCOPE)
    endforeach()
endfunction()
