// The functions of libpq that the server catalogue uses, as one table,
// filled when a run is first given a server catalogue (pq_loaded.hpp):
// neither the label programs nor tagbox link libpq, so that a catalogue in
// a file, or none, needs no PostgreSQL library on the machine.
#pragma once

#include <libpq-fe.h>

#include "host/system/loaded_library.hpp"

namespace box {

#define TAGSCR_PQ_FUNCTIONS(X)                    \
    X(connect_start_params, PQconnectStartParams) \
    X(connect_poll, PQconnectPoll)                \
    X(ping_params, PQpingParams)                  \
    X(status, PQstatus)                           \
    X(error_message, PQerrorMessage)              \
    X(finish, PQfinish)                           \
    X(socket, PQsocket)                           \
    X(set_nonblocking, PQsetnonblocking)          \
    X(send_query, PQsendQuery)                    \
    X(send_query_params, PQsendQueryParams)       \
    X(flush, PQflush)                             \
    X(consume_input, PQconsumeInput)              \
    X(is_busy, PQisBusy)                          \
    X(get_result, PQgetResult)                    \
    X(result_status, PQresultStatus)              \
    X(result_error_message, PQresultErrorMessage) \
    X(result_error_field, PQresultErrorField)     \
    X(ntuples, PQntuples)                         \
    X(get_value, PQgetvalue)                      \
    X(get_is_null, PQgetisnull)                   \
    X(get_length, PQgetlength)                    \
    X(field_name, PQfname)                        \
    X(unescape_bytea, PQunescapeBytea)            \
    X(free_memory, PQfreemem)                     \
    X(clear, PQclear)
TAGSCR_FUNCTION_TABLE(PqApi, TAGSCR_PQ_FUNCTIONS)

}  // namespace box
