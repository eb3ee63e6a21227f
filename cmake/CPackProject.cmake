# Read by cpack before each generator. Packages dated by the clock would
# differ from build to build, and the Linux ones from the Windows ones of the
# same tree: without a time to give them, none is built.
if(CPACK_WORDBENCH_UNDATED)
    message(FATAL_ERROR "The packages cannot be dated: ${CPACK_WORDBENCH_UNDATED}. "
                        "Set SOURCE_DATE_EPOCH, or build from a git checkout.")
endif()
# Their copyright file and Static-Built-Using name each source package built
# in, with its version: code they cannot name would be missing from both.
if(CPACK_WORDBENCH_UNRECORDED)
    message(FATAL_ERROR "The packages cannot name the code built into them: ${CPACK_WORDBENCH_UNRECORDED}. "
                        "Build them from the pinned sources and the headers of Debian's packages.")
endif()
# The .deb generator takes its time
# stamps from SOURCE_DATE_EPOCH: unless the builder set one, it is the
# commit's, as every other package's. A zip stores its members' times as local
# time: in UTC, the zip is the same in every time zone. The tools cpack runs
# read no locale either.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_WORDBENCH_SOURCE_DATE_EPOCH}")
endif()
set(ENV{TZ} UTC0)
# And in one locale: makensis 3.08 fails in MUI2.nsh under a Turkish one,
# whose case folding turns "I" into a dotless "ı".
set(ENV{LC_ALL} C)
unset(ENV{LANGUAGE})
