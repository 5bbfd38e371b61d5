# cmake -DSCDOC=... -DINPUT=page.1.scd -DOUTPUT=page.1.gz -DDATE=YYYY-MM-DD
#       -DSOURCE="Quillon 1.01k" -P render_man_page.cmake
# Turns a manual page's scdoc source into roff, compressed as Debian installs
# manual pages. The page's date is the release's, not the day of the build,
# so that the same source gives the same page. Words are not hyphenated:
# option and variable names must stay whole to be typed as read.
foreach(variable SCDOC INPUT OUTPUT DATE SOURCE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "render_man_page.cmake needs -D${variable}=...")
  endif()
endforeach()

execute_process(COMMAND ${SCDOC} INPUT_FILE ${INPUT} OUTPUT_VARIABLE roff ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${INPUT}: ${errors}")
endif()
# .TH "name" "1" "date"  ->  .TH "name" "1" "DATE" "SOURCE" "General Commands Manual", then .nh
string(REGEX MATCH "\n\\.TH \"[^\"]*\" \"[0-9]\"" header "${roff}")
if(header STREQUAL "")
  message(FATAL_ERROR "no .TH line in scdoc's output for ${INPUT}")
endif()
string(REGEX REPLACE "\n\\.TH (\"[^\"]*\" \"[0-9]\")[^\n]*\n"
       "\n.TH \\1 \"${DATE}\" \"${SOURCE}\" \"General Commands Manual\"\n.nh\n" roff "${roff}")

get_filename_component(directory ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" page ${OUTPUT})
file(WRITE ${page}.part "${roff}")
execute_process(COMMAND gzip -9nc ${page}.part OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${page}.part ${OUTPUT}.part)
  message(FATAL_ERROR "gzip failed on ${page}")
endif()
file(RENAME ${page}.part ${page})
file(RENAME ${OUTPUT}.part ${OUTPUT})
