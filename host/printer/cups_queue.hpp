// A CUPS destination as the printer port uses it, through libcups (loaded
// when first used): before a label the port asks the destination what it
// is and whether it can take a job; a finished label, or a sheet of them,
// goes to it as one job. Each step makes its own connection to the
// scheduler (the one CUPS_SERVER or the client configuration names), and
// all the requests of a step share one time-out: a scheduler that does not
// answer within it (stopped, or a socket that takes requests and never
// answers) is not ready.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/printer/cups_faults.hpp"
#include "machine/device_fault.hpp"

namespace host {

struct CupsLibrary;
class SchedulerConnection;

inline constexpr std::string_view cups_raw_format = "application/vnd.cups-raw";
inline constexpr std::string_view cups_pdf_format = "application/pdf";

class CupsQueue {
public:
    // An empty name stands for the default destination.
    CupsQueue(std::string name, std::chrono::milliseconds time_out);

    // Asks the destination what it is and how it stands. A fault when it is
    // unknown, when the scheduler cannot be reached or does not answer, or when the queue
    // cannot take a job now (see trouble_of_queue). The default media is
    // asked for only with `with_media`, as it takes a request of its own.
    machine::DeviceFault look_up(QueueFacts& facts, bool with_media = false);
    // Hands the document to the queue as one job. None once the scheduler
    // has it, whatever then becomes of it, unless it canceled or aborted the
    // job at once. A job held by a stopped queue is no fault.
    machine::DeviceFault submit(std::string_view title, std::string_view format,
                                std::span<const std::uint8_t> document);

    // What CUPS said of the last fault, after the queue's name.
    [[nodiscard]] const std::string& detail() const { return detail_; }
    // The queue's name; for the default destination its own once looked up.
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    machine::DeviceFault fail(machine::DeviceFault fault, std::string_view what);
    machine::DeviceFault no_answer();
    // The steps of look_up and submit, over a connection made for them.
    machine::DeviceFault ask_queue(const CupsLibrary& cups, const SchedulerConnection& http, QueueFacts& facts,
                                   bool with_media);
    machine::DeviceFault hand_over(const CupsLibrary& cups, const SchedulerConnection& http, std::string_view title,
                                   std::string_view format, std::span<const std::uint8_t> document);

    std::string name_;
    std::chrono::milliseconds time_out_;
    std::string printer_uri_;
    std::string detail_;
};

}  // namespace host
