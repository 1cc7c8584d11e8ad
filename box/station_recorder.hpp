// The recorder of a label run whose catalogue is on a server: each record
// goes to the server; when the server cannot be reached or is lost, the
// record waits in the station's pending file instead and the run goes on
// as if it had been kept (the label is never held up for it). A connection
// found lost is opened again at once (a server started again between two
// disks answers); a server that refuses at once (stopped: nothing listens)
// is tried again at the next record, and one that does not answer within
// the connection's time-out when `retry_after` has passed since. A server
// that answers again gets the waiting records first, so that they keep
// their order, and then the record at hand and the next ones straight. A record
// the server refuses is set aside in the pending file with the server's
// words, and the run goes on with the server.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "box/disk_recorder.hpp"
#include "box/pending_records.hpp"
#include "box/store_opening.hpp"

namespace box {

using ServerOpener = std::function<std::variant<std::unique_ptr<BoxStore>, OpeningFault>()>;

class StationRecorder final : public DiskRecorder {
public:
    // `server` is nullptr when it was away at the start. `box`: the box each
    // disk goes in; its slot is the server's choice when it keeps the record,
    // a waiting record's too.
    StationRecorder(std::unique_ptr<BoxStore> server, ServerOpener reopen, PendingRecords& pending, std::string station,
                    std::chrono::seconds retry_after, std::string box = {});

    [[nodiscard]] std::optional<StoreError> record(DiskRecord disk) override;

private:
    bool server_at_hand();

    std::unique_ptr<BoxStore> server_;
    ServerOpener reopen_;
    PendingRecords& pending_;
    std::string station_;
    std::string box_;
    std::chrono::seconds retry_after_;
    std::chrono::steady_clock::time_point lost_at_;
    // The last try found the server refusing at once: the next record
    // tries again without waiting `retry_after`.
    bool refused_at_once_ = false;
};

}  // namespace box
