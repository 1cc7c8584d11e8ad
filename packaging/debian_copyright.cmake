# Run by CPack in the package's staging tree: the licence becomes Debian's
# copyright file.
set(doc_folder ${CPACK_TEMPORARY_DIRECTORY}${CPACK_TAGSCR_DOC_FOLDER})
if(NOT EXISTS ${doc_folder}/LICENSE)
  message(FATAL_ERROR "no licence in ${doc_folder} to make the copyright file from")
endif()
file(RENAME ${doc_folder}/LICENSE ${doc_folder}/copyright)
