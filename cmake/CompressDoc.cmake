# cmake -DINPUT=... -DOUTPUT=....gz [-DSCDOC=scdoc] -P CompressDoc.cmake:
# writes INPUT to OUTPUT compressed as Debian wants its documentation, with
# gzip -9n: the best compression and no name or time in the header, so that
# the same text gives the same bytes. With SCDOC, INPUT is a manual page's
# scdoc source and is turned into roff first, dated by the time in
# SOURCE_DATE_EPOCH_FILE where one is given.
cmake_minimum_required(VERSION 3.25)
string(REGEX REPLACE "[.]gz$" "" uncompressed "${OUTPUT}")
if(SCDOC)
    if(SOURCE_DATE_EPOCH_FILE)
        file(STRINGS "${SOURCE_DATE_EPOCH_FILE}" epoch LIMIT_COUNT 1)
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    endif()
    execute_process(COMMAND "${SCDOC}" INPUT_FILE "${INPUT}" OUTPUT_FILE "${uncompressed}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "scdoc could not read ${INPUT}")
    endif()
else()
    configure_file("${INPUT}" "${uncompressed}" COPYONLY)
endif()
execute_process(COMMAND gzip -9n --stdout "${uncompressed}" OUTPUT_FILE "${OUTPUT}"
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "gzip could not compress ${uncompressed}")
endif()
