# Run by CPack in the package's staging tree: the licence becomes Debian's
# copyright file, and the package's changelog goes beside it compressed, as
# Debian keeps it for a native package.
set(doc_folder ${CPACK_TEMPORARY_DIRECTORY}${CPACK_TAGSCR_DOC_FOLDER})
if(NOT EXISTS ${doc_folder}/LICENSE)
  message(FATAL_ERROR "no licence in ${doc_folder} to make the copyright file from")
endif()
file(RENAME ${doc_folder}/LICENSE ${doc_folder}/copyright)

# -n: no name or time stamp in the header, so that equal changelogs give
# equal packages.
execute_process(COMMAND gzip -9 -n -c ${CPACK_TAGSCR_CHANGELOG} OUTPUT_FILE ${doc_folder}/changelog.gz
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${CPACK_TAGSCR_CHANGELOG}")
endif()
