#include "host/printer/cups_queue.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <memory>

#include "host/printer/cups_library.hpp"
#include "host/printer/scheduler_reach.hpp"
#include "host/printer/seconds_text.hpp"
#include "host/printer/sigpipe_guard.hpp"

namespace host {
namespace {

constexpr std::string_view default_destination = "the default printer";

// How often libcups asks whether a request that waits on the scheduler
// should go on waiting.
constexpr double asking_interval = 0.1;

// The one time-out that every request over a connection shares: libcups
// asks after each interval spent waiting, and is told to give up once the
// time-out has passed since the connection was made.
struct SchedulerWait {
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
};

int go_on_waiting(http_t*, void* data)
{
    auto& wait = *static_cast<SchedulerWait*>(data);
    wait.timed_out = wait.timed_out || std::chrono::steady_clock::now() >= wait.deadline;
    return wait.timed_out ? 0 : 1;
}

}  // namespace

// One connection to the scheduler through libcups, closed when it goes;
// without libcups, or without the scheduler, there is none and `problem`
// says why.
class SchedulerConnection {
public:
    SchedulerConnection(const LoadedCups& loaded, std::chrono::milliseconds time_out) : cups_(loaded.get())
    {
        if (cups_ == nullptr) {
            problem_ = loaded.problem();
            return;
        }
        wait_.deadline = std::chrono::steady_clock::now() + time_out;
        http_ = cups_->connect(cups_->server(), cups_->ipp_port(), nullptr, AF_UNSPEC, cups_->encryption(), 1,
                               static_cast<int>(time_out.count()), nullptr);
        if (http_ == nullptr) {
            problem_ = why_unreachable(cups_->server(), cups_->ipp_port(), time_out);
            return;
        }
        cups_->set_timeout(http_, std::min(asking_interval, std::chrono::duration<double>(time_out).count()),
                           go_on_waiting, &wait_);
    }
    ~SchedulerConnection()
    {
        if (http_ != nullptr) {
            cups_->close(http_);
        }
    }
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;

    [[nodiscard]] http_t* get() const { return http_; }
    [[nodiscard]] const std::string& problem() const { return problem_; }
    // A request gave up: the scheduler did not answer within the time-out.
    [[nodiscard]] bool timed_out() const { return wait_.timed_out; }

private:
    const CupsLibrary* cups_;
    http_t* http_ = nullptr;
    SchedulerWait wait_;
    std::string problem_;
};

namespace {

// The step each request of the queue starts with: libcups loaded and a
// connection to the scheduler made, on which `step` then asks. Without
// either the step is not taken, and the fault is an unknown unit with
// `detail` saying why.
template <typename Step>
machine::DeviceFault on_connection(std::chrono::milliseconds time_out, std::string& detail, Step step)
{
    const LoadedCups& loaded = load_cups();
    const SchedulerConnection http(loaded, time_out);
    if (http.get() == nullptr) {
        detail = http.problem();
        return machine::DeviceFault::unknown_unit;
    }
    return step(*loaded.get(), http);
}

struct FreeDest {
    const CupsLibrary* cups;
    void operator()(cups_dest_t* dest) const { cups->free_dests(1, dest); }
};

struct DeleteIpp {
    const CupsLibrary* cups;
    void operator()(ipp_t* ipp) const { cups->delete_ipp(ipp); }
};
using IppHandle = std::unique_ptr<ipp_t, DeleteIpp>;

std::string option(const CupsLibrary& cups, const cups_dest_t& dest, const char* name)
{
    const char* value = cups.get_option(name, dest.num_options, dest.options);
    return value != nullptr ? value : "";
}

// A text attribute of a response, by name; empty when absent.
std::string text_attribute(const CupsLibrary& cups, ipp_t* response, const char* name)
{
    ipp_attribute_t* attribute = cups.find_attribute(response, name, IPP_TAG_ZERO);
    const char* value = attribute != nullptr ? cups.get_string(attribute, 0, nullptr) : nullptr;
    return value != nullptr ? value : "";
}

template <std::size_t count>
IppHandle ask(const CupsLibrary& cups, http_t* http, ipp_op_t operation, const char* uri_name, const std::string& uri,
              const std::array<const char*, count>& wanted, const char* resource)
{
    ipp_t* request = cups.new_request(operation);
    cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, uri_name, nullptr, uri.c_str());
    cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
    cups.add_strings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(count),
                     nullptr, wanted.data());
    return IppHandle(cups.do_request(http, request, resource), DeleteIpp{&cups});
}

// Whether the scheduler answers at all, asked over the connection before
// libcups looks a destination up: a destination it cannot find there it
// looks for again over connections of its own, which wait a minute for
// each answer.
bool scheduler_answers(const CupsLibrary& cups, const SchedulerConnection& http)
{
    const IppHandle response(cups.do_request(http.get(), cups.new_request(IPP_OP_CUPS_GET_DEFAULT), "/"),
                             DeleteIpp{&cups});
    return !http.timed_out();
}

struct PrinterWords {
    std::string state_message;  // the operator's words for a queue that was stopped or set to reject
                                // jobs (cupsdisable -r, cupsreject -r), or the backend's last message
    std::string media_default;
};

PrinterWords printer_words(const CupsLibrary& cups, http_t* http, const std::string& printer_uri)
{
    if (printer_uri.empty()) {
        return {};
    }
    const std::array wanted{"printer-state-message", "media-default"};
    const auto response = ask(cups, http, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printer_uri, wanted, "/");
    if (!response) {
        return {};
    }
    return {text_attribute(cups, response.get(), "printer-state-message"),
            text_attribute(cups, response.get(), "media-default")};
}

// The path of a printer's URI, as the resource a request about it goes to:
// "/printers/Dots" of "ipp://localhost/printers/Dots".
std::string resource_of(const std::string& uri)
{
    const auto scheme_end = uri.find("://");
    const auto path = scheme_end == std::string::npos ? std::string::npos : uri.find('/', scheme_end + 3);
    return path == std::string::npos ? "/" : uri.substr(path);
}

// A new job on the printer, over this connection alone (libcups's own
// cupsCreateJob looks the destination up again, and past a scheduler that
// does not answer goes on looking over connections of its own); its
// number, 0 when it was refused.
int create_job(const CupsLibrary& cups, http_t* http, const std::string& printer_uri, const std::string& title)
{
    ipp_t* request = cups.new_request(IPP_OP_CREATE_JOB);
    cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri.c_str());
    cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
    cups.add_string(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    const IppHandle response(cups.do_request(http, request, resource_of(printer_uri).c_str()), DeleteIpp{&cups});
    if (!response || cups.last_error() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return 0;
    }
    ipp_attribute_t* job_id = cups.find_attribute(response.get(), "job-id", IPP_TAG_INTEGER);
    return job_id != nullptr ? cups.get_integer(job_id, 0) : 0;
}

struct JobEnd {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string message;
};

// How the job stands right after it was handed over; pending when the
// scheduler does not say.
JobEnd job_state(const CupsLibrary& cups, http_t* http, int job_id)
{
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    const std::array wanted{"job-state", "job-state-reasons", "job-printer-state-message"};
    const auto response = ask(cups, http, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri, wanted, "/jobs/");
    if (!response) {
        return {};
    }
    ipp_attribute_t* state = cups.find_attribute(response.get(), "job-state", IPP_TAG_ENUM);
    if (state == nullptr) {
        return {};
    }
    std::string message = text_attribute(cups, response.get(), "job-printer-state-message");
    if (message.empty()) {
        message = text_attribute(cups, response.get(), "job-state-reasons");
    }
    return {static_cast<ipp_jstate_t>(cups.get_integer(state, 0)), std::move(message)};
}

}  // namespace

CupsQueue::CupsQueue(std::string name, std::chrono::milliseconds time_out) : name_(std::move(name)), time_out_(time_out)
{
}

machine::DeviceFault CupsQueue::fail(machine::DeviceFault fault, std::string_view what)
{
    detail_ = (name_.empty() ? std::string(default_destination) : name_) + ": " + std::string(what);
    return fault;
}

machine::DeviceFault CupsQueue::no_answer()
{
    return fail(machine::DeviceFault::printer_not_ready,
                "no answer from the scheduler within " + seconds_text(time_out_));
}

machine::DeviceFault CupsQueue::look_up(QueueFacts& facts, bool with_media)
{
    return on_connection(time_out_, detail_, [&](const CupsLibrary& cups, const SchedulerConnection& http) {
        return ask_queue(cups, http, facts, with_media);
    });
}

machine::DeviceFault CupsQueue::ask_queue(const CupsLibrary& cups, const SchedulerConnection& http, QueueFacts& facts,
                                          bool with_media)
{
    if (!scheduler_answers(cups, http)) {
        return no_answer();
    }
    const std::unique_ptr<cups_dest_t, FreeDest> dest(
        cups.get_named_dest(http.get(), name_.empty() ? nullptr : name_.c_str(), nullptr), FreeDest{&cups});
    if (http.timed_out()) {
        return no_answer();
    }
    if (!dest) {
        return fail(fault_of_status(cups.last_error()), cups.last_error_string());
    }
    name_ = dest->name;
    printer_uri_ = option(cups, *dest, "printer-uri-supported");
    facts.name = name_;
    facts.make_and_model = option(cups, *dest, "printer-make-and-model");
    facts.accepting = option(cups, *dest, "printer-is-accepting-jobs") != "false";
    facts.state_reasons = option(cups, *dest, "printer-state-reasons");
    // The user's own choice (lpoptions -o media=A4) comes first.
    facts.media = option(cups, *dest, "media");
    const QueueTrouble trouble = trouble_of_queue(facts);
    if (trouble.fault == machine::DeviceFault::none && !(with_media && facts.media.empty())) {
        return machine::DeviceFault::none;
    }
    const PrinterWords words = printer_words(cups, http.get(), printer_uri_);
    if (http.timed_out()) {
        return no_answer();
    }
    if (facts.media.empty()) {
        facts.media = words.media_default;
    }
    if (trouble.fault == machine::DeviceFault::none) {
        return machine::DeviceFault::none;
    }
    return fail(trouble.fault, words.state_message.empty() ? trouble.reason : words.state_message);
}

machine::DeviceFault CupsQueue::submit(std::string_view title, std::string_view format,
                                       std::span<const std::uint8_t> document)
{
    if (printer_uri_.empty()) {
        QueueFacts facts;
        if (const machine::DeviceFault fault = look_up(facts); fault != machine::DeviceFault::none) {
            return fault;
        }
    }
    const SigpipeGuard guard;
    return on_connection(time_out_, detail_, [&](const CupsLibrary& cups, const SchedulerConnection& http) {
        return hand_over(cups, http, title, format, document);
    });
}

machine::DeviceFault CupsQueue::hand_over(const CupsLibrary& cups, const SchedulerConnection& http,
                                          std::string_view title, std::string_view format,
                                          std::span<const std::uint8_t> document)
{
    const char* queue = name_.empty() ? nullptr : name_.c_str();
    const std::string job_title(title);
    const int job_id = create_job(cups, http.get(), printer_uri_, job_title);
    if (job_id <= 0 && http.timed_out()) {
        return no_answer();
    }
    if (job_id <= 0) {
        // libcups reports a queue that has gone since it was looked up as
        // an internal error: a fresh look tells what became of it.
        const ipp_status_t status = cups.last_error();
        const std::string problem = cups.last_error_string();
        QueueFacts facts;
        if (const machine::DeviceFault now = look_up(facts); now != machine::DeviceFault::none) {
            return now;
        }
        return fail(fault_of_status(status), problem);
    }
    const std::string document_format(format);
    const auto* data = reinterpret_cast<const char*>(document.data());
    if (cups.start_document(http.get(), queue, job_id, job_title.c_str(), document_format.c_str(), 1) !=
            HTTP_STATUS_CONTINUE ||
        cups.write_request_data(http.get(), data, document.size()) != HTTP_STATUS_CONTINUE) {
        const std::string problem = cups.last_error_string();
        if (http.timed_out()) {
            return no_answer();
        }
        cups.finish_document(http.get(), queue);
        cups.cancel_job(http.get(), queue, job_id, 0);
        return fail(machine::DeviceFault::write_fault, problem);
    }
    if (const ipp_status_t status = cups.finish_document(http.get(), queue); status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return http.timed_out() ? no_answer() : fail(fault_of_status(status), cups.last_error_string());
    }
    const JobEnd end = job_state(cups, http.get(), job_id);
    if (const machine::DeviceFault fault = fault_of_job_state(end.state); fault != machine::DeviceFault::none) {
        const char* how = end.state == IPP_JSTATE_CANCELED ? " canceled" : " aborted";
        return fail(fault, "job " + std::to_string(job_id) + how + (end.message.empty() ? "" : ": " + end.message));
    }
    return machine::DeviceFault::none;
}

}  // namespace host
