# Turns one scdoc source into a roff manual page and its gzip-compressed
# copy. Usage: cmake -DSCDOC=... -DSOURCE=page.scd -DPAGE=page.1 -P make_page.cmake
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.new)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
file(RENAME ${PAGE}.new ${PAGE})
# -n: no name or time stamp in the header, so equal pages compress equally.
execute_process(COMMAND gzip -9 -n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${PAGE}.gz.new)
  message(FATAL_ERROR "gzip failed on ${PAGE}")
endif()
file(RENAME ${PAGE}.gz.new ${PAGE}.gz)
