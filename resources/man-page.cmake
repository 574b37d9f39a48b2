# Makes one man page from its scdoc source: the version and date filled in, hyphenation off
# (option names, device files and commands must come out as typed), then compressed as
# Debian wants it (gzip -9, no name or time stamp).
#
#   cmake -DSCDOC=... -DSOURCE=page.1.scd -DPAGE=out/page.1 -DVERSION=0.1.0 -DDATE=2026-12-25
#         -P man-page.cmake
foreach(var SCDOC SOURCE PAGE VERSION DATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "man-page.cmake: ${var} is not set")
  endif()
endforeach()

file(READ ${SOURCE} text)
string(REPLACE "@PINWORK_VERSION@" "${VERSION}" text "${text}")
get_filename_component(dir ${PAGE} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${PAGE}.scd "${text}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${PAGE}.scd OUTPUT_VARIABLE roff
                ERROR_VARIABLE error RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE}: scdoc: ${error}")
endif()
# scdoc dates the page by the day of the build; the page carries the release's date instead,
# so that a rebuild gives the same bytes.
string(REGEX REPLACE "\n\\.TH (\"[^\"]*\" \"[^\"]*\") \"[^\"]*\"" "\n.TH \\1 \"${DATE}\"" roff
       "${roff}")
# .TH turns hyphenation back on after scdoc's .nh.
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.nh\n" roff "${roff}")
file(WRITE ${PAGE} "${roff}")
file(REMOVE ${PAGE}.scd)
execute_process(COMMAND gzip -9nkf ${PAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${PAGE} failed")
endif()
