# cmake -DSCDOC=... -DGZIP=... -DSOURCE=page.1.scd -DOUTPUT=page.1.gz -P BuildPage.cmake
#
# Run as a script rather than a shell pipeline so that a failing scdoc fails the build
# instead of leaving an empty page behind gzip's success.
string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})

execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${page}.tmp
                ERROR_VARIABLE scdoc_error RESULT_VARIABLE scdoc_status)
if(NOT scdoc_status EQUAL 0)
  file(REMOVE ${page}.tmp)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}: ${scdoc_error}")
endif()

execute_process(COMMAND ${GZIP} -9n -c ${page}.tmp OUTPUT_FILE ${OUTPUT}.tmp
                RESULT_VARIABLE gzip_status)
file(REMOVE ${page}.tmp)
if(NOT gzip_status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "gzip failed on the page of ${SOURCE}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
