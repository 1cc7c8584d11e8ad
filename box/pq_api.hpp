// The functions of libpq that the server catalogue uses, as one table,
// filled when a run is first given a server catalogue (pq_loaded.hpp):
// neither the label programs nor tagbox link libpq, so that a catalogue in
// a file, or none, needs no PostgreSQL library on the machine.
#pragma once

#include <libpq-fe.h>

namespace box {

struct PqApi {
    decltype(&::PQconnectStartParams) connect_start_params;
    decltype(&::PQconnectPoll) connect_poll;
    decltype(&::PQpingParams) ping_params;
    decltype(&::PQstatus) status;
    decltype(&::PQerrorMessage) error_message;
    decltype(&::PQfinish) finish;
    decltype(&::PQsocket) socket;
    decltype(&::PQsetnonblocking) set_nonblocking;
    decltype(&::PQsendQuery) send_query;
    decltype(&::PQsendQueryParams) send_query_params;
    decltype(&::PQflush) flush;
    decltype(&::PQconsumeInput) consume_input;
    decltype(&::PQisBusy) is_busy;
    decltype(&::PQgetResult) get_result;
    decltype(&::PQresultStatus) result_status;
    decltype(&::PQresultErrorMessage) result_error_message;
    decltype(&::PQresultErrorField) result_error_field;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQgetvalue) get_value;
    decltype(&::PQgetisnull) get_is_null;
    decltype(&::PQgetlength) get_length;
    decltype(&::PQclear) clear;
};

}  // namespace box
