// What a CUPS destination or job tells the printer port, turned into the
// device faults of the printer port: the decisions alone, without libcups,
// so that each rule can be checked on its own.
#pragma once

#include <cups/ipp.h>

#include <string>
#include <string_view>

#include "machine/device_fault.hpp"

namespace host {

// What the port asks of a destination before each label.
struct QueueFacts {
    std::string name;            // the queue's own name (the default destination's, for cups:)
    std::string make_and_model;  // printer-make-and-model
    bool accepting = true;       // printer-is-accepting-jobs
    std::string state_reasons;   // printer-state-reasons, keywords separated by commas
    std::string media;           // the default media, empty when CUPS names none
};

// A queue that `lpadmin -m raw` made. Such a queue lists PDF among its
// document formats all the same, so only its make and model tell.
[[nodiscard]] bool is_raw_queue(const QueueFacts& facts);

// Why the queue cannot take a label now: not accepting jobs is a write
// fault; the state reasons media-empty and media-needed are out of paper,
// offline, paused and stopped not ready (each with or without its -error,
// -warning or -report ending). None when it can take one.
struct QueueTrouble {
    machine::DeviceFault fault = machine::DeviceFault::none;
    std::string reason;  // "not accepting jobs", or the state reason's keyword
};
[[nodiscard]] QueueTrouble trouble_of_queue(const QueueFacts& facts);

// The fault of a request that failed: a destination that is unknown or
// gone, or a scheduler that cannot be reached, is an unknown unit; anything
// else (not accepting jobs, a refused document) a write fault.
[[nodiscard]] machine::DeviceFault fault_of_status(ipp_status_t status);

// A job that the scheduler has canceled or aborted is a write fault; one
// pending, held, printing or done is the printer's now and no fault.
[[nodiscard]] machine::DeviceFault fault_of_job_state(ipp_jstate_t state);

// True when a media name is A4 (iso_a4_210x297mm, A4): such a printer gets
// the A4 label sheets unless the user names a stock.
[[nodiscard]] bool media_is_a4(std::string_view media);

}  // namespace host
