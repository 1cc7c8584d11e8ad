// libcups, loaded the first time a cups: printer target is used, so that the
// programs start, and print to files and devices, on a machine without it.
// The types come from Debian's <cups/cups.h>; every function is looked up in
// the loaded library, none is linked.
#pragma once

#include <cups/cups.h>

#include <string>

#include "host/system/loaded_library.hpp"

namespace host {

#define TAGSCR_CUPS_FUNCTIONS(X)                \
    X(server, cupsServer)                       \
    X(ipp_port, ippPort)                        \
    X(encryption, cupsEncryption)               \
    X(connect, httpConnect2)                    \
    X(set_timeout, httpSetTimeout)              \
    X(close, httpClose)                         \
    X(get_named_dest, cupsGetNamedDest)         \
    X(get_option, cupsGetOption)                \
    X(free_dests, cupsFreeDests)                \
    X(start_document, cupsStartDocument)        \
    X(write_request_data, cupsWriteRequestData) \
    X(finish_document, cupsFinishDocument)      \
    X(cancel_job, cupsCancelJob2)               \
    X(last_error, cupsLastError)                \
    X(last_error_string, cupsLastErrorString)   \
    X(user, cupsUser)                           \
    X(do_request, cupsDoRequest)                \
    X(new_request, ippNewRequest)               \
    X(add_string, ippAddString)                 \
    X(add_strings, ippAddStrings)               \
    X(add_integer, ippAddInteger)               \
    X(find_attribute, ippFindAttribute)         \
    X(get_integer, ippGetInteger)               \
    X(get_string, ippGetString)                 \
    X(delete_ipp, ippDelete)
TAGSCR_FUNCTION_TABLE(CupsLibrary, TAGSCR_CUPS_FUNCTIONS)

using LoadedCups = LibraryFunctions<CupsLibrary>;

// Loads libcups.so.2 once and for the rest of the process.
[[nodiscard]] const LoadedCups& load_cups();

}  // namespace host
