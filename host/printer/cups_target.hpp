// The CUPS forms of `--printer TARGET`: cups:QUEUE, cups-raw:QUEUE and
// cups-pdf:QUEUE, each with an empty QUEUE for the default destination.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// How a CUPS queue gets the labels: as the queue is (raw bytes for a raw
// queue, drawn for any other), or forced one way.
enum class CupsForm { as_the_queue_is, raw, drawn };

struct CupsTarget {
    CupsForm form = CupsForm::as_the_queue_is;
    std::string queue;  // empty: the default destination
};

// cups:QUEUE, cups-raw:QUEUE or cups-pdf:QUEUE; nothing for other targets.
[[nodiscard]] std::optional<CupsTarget> cups_target_of(std::string_view target);

}  // namespace host
