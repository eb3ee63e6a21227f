# Who the programs and packages are from, as packaging/copyright states it:
# the one place the copyright line is written, read here for the Windows
# version resources, the installer and the packages' vendor.
#
# Sets WORDBENCH_VENDOR ("the wordbench developers") and WORDBENCH_COPYRIGHT
# ("Copyright 2026 the wordbench developers").
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright wordbench_copyright_line
    REGEX "^Copyright: " LIMIT_COUNT 1)
if(NOT wordbench_copyright_line MATCHES "^Copyright: ([0-9, -]+) (.+)$")
    message(FATAL_ERROR "packaging/copyright has no line 'Copyright: YEARS HOLDER'")
endif()
set(WORDBENCH_VENDOR "${CMAKE_MATCH_2}")
set(WORDBENCH_COPYRIGHT "Copyright ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
