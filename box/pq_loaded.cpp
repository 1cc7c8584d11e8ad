#include "box/pq_loaded.hpp"

#include <dlfcn.h>

#include "host/system/loaded_library.hpp"

namespace box {
namespace {

bool find_all(const machine::LoadedLibrary& l, PqApi& api)
{
    return l.find("PQconnectStartParams", api.connect_start_params) && l.find("PQconnectPoll", api.connect_poll) &&
           l.find("PQpingParams", api.ping_params) && l.find("PQstatus", api.status) &&
           l.find("PQerrorMessage", api.error_message) && l.find("PQfinish", api.finish) &&
           l.find("PQsocket", api.socket) && l.find("PQsetnonblocking", api.set_nonblocking) &&
           l.find("PQsendQuery", api.send_query) && l.find("PQsendQueryParams", api.send_query_params) &&
           l.find("PQflush", api.flush) && l.find("PQconsumeInput", api.consume_input) &&
           l.find("PQisBusy", api.is_busy) && l.find("PQgetResult", api.get_result) &&
           l.find("PQresultStatus", api.result_status) && l.find("PQresultErrorMessage", api.result_error_message) &&
           l.find("PQresultErrorField", api.result_error_field) && l.find("PQntuples", api.ntuples) &&
           l.find("PQgetvalue", api.get_value) && l.find("PQgetisnull", api.get_is_null) &&
           l.find("PQgetlength", api.get_length) && l.find("PQclear", api.clear);
}

LoadedPq load(const machine::LoadedLibrary& library)
{
    static PqApi api{};
    if (!library.loaded()) {
        const char* said = ::dlerror();
        return {nullptr, (said != nullptr ? std::string(said) : std::string(libpq_file) + ": cannot be loaded") +
                             " (Debian package libpq5)"};
    }
    if (!find_all(library, api)) {
        return {nullptr, std::string(libpq_file) + ": a function of libpq is missing"};
    }
    return {&api, {}};
}

}  // namespace

const LoadedPq& loaded_pq()
{
    static const machine::LoadedLibrary library(libpq_file);
    static const LoadedPq loaded = load(library);
    return loaded;
}

}  // namespace box
