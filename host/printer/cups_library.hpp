// libcups, loaded the first time a cups: printer target is used, so that the
// programs start, and print to files and devices, on a machine without it.
// The types come from Debian's <cups/cups.h>; every function is looked up in
// the loaded library, none is linked.
#pragma once

#include <cups/cups.h>

#include <string>

namespace machine {

struct CupsLibrary {
    decltype(&::cupsServer) server;
    decltype(&::ippPort) ipp_port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpSetTimeout) set_timeout;
    decltype(&::httpClose) close;
    decltype(&::cupsGetNamedDest) get_named_dest;
    decltype(&::cupsGetOption) get_option;
    decltype(&::cupsFreeDests) free_dests;
    decltype(&::cupsStartDocument) start_document;
    decltype(&::cupsWriteRequestData) write_request_data;
    decltype(&::cupsFinishDocument) finish_document;
    decltype(&::cupsCancelJob2) cancel_job;
    decltype(&::cupsLastError) last_error;
    decltype(&::cupsLastErrorString) last_error_string;
    decltype(&::cupsUser) user;
    decltype(&::cupsDoRequest) do_request;
    decltype(&::ippNewRequest) new_request;
    decltype(&::ippAddString) add_string;
    decltype(&::ippAddStrings) add_strings;
    decltype(&::ippAddInteger) add_integer;
    decltype(&::ippFindAttribute) find_attribute;
    decltype(&::ippGetInteger) get_integer;
    decltype(&::ippGetString) get_string;
    decltype(&::ippDelete) delete_ipp;
};

struct LoadedCups {
    const CupsLibrary* library = nullptr;  // null when it could not be loaded
    std::string problem;                   // then: why, as the loader said
};

// Loads libcups.so.2 once and for the rest of the process.
[[nodiscard]] const LoadedCups& load_cups();

}  // namespace machine
