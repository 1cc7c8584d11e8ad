#include "box/station_recorder.hpp"

namespace box {

StationRecorder::StationRecorder(std::unique_ptr<BoxStore> server, ServerOpener reopen, PendingRecords& pending,
                                 std::string station, std::chrono::seconds retry_after, std::string box)
    : server_(std::move(server)),
      reopen_(std::move(reopen)),
      pending_(pending),
      station_(std::move(station)),
      box_(std::move(box)),
      retry_after_(retry_after),
      lost_at_(std::chrono::steady_clock::now())
{
}

// The server, opened again when it has been away long enough, with the
// records that wait for it sent; false while it is away.
bool StationRecorder::server_at_hand()
{
    // A refusal within this time came from a host that answered: nothing
    // listens there now, and trying again costs no more than that.
    constexpr auto at_once = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    if (!server_ && (refused_at_once_ || now - lost_at_ >= retry_after_)) {
        auto opened = reopen_();
        if (auto* store = std::get_if<std::unique_ptr<BoxStore>>(&opened)) {
            server_ = std::move(*store);
        }
        lost_at_ = std::chrono::steady_clock::now();
        refused_at_once_ = !server_ && lost_at_ - now < at_once;
    }
    if (!server_) {
        return false;
    }
    // Set-aside records alone wait for the next sending, not for each record.
    const auto to_send = pending_.to_send();
    if (std::holds_alternative<std::size_t>(to_send) && std::get<std::size_t>(to_send) == 0) {
        return true;
    }
    const auto report = pending_.send_to(*server_, std::chrono::steady_clock::time_point::max());
    if (report.failure) {
        server_.reset();
        lost_at_ = std::chrono::steady_clock::now();
        refused_at_once_ = false;
        return false;
    }
    return true;
}

std::optional<StoreError> StationRecorder::record(DiskRecord disk)
{
    complete_record(disk, station_);
    if (disk.box.empty()) {
        disk.box = box_;
    }
    // A connection found lost is opened again once, at once.
    for (int tries = 0; tries < 2 && server_at_hand(); ++tries) {
        auto kept = server_->add(disk);
        if (std::holds_alternative<std::int64_t>(kept)) {
            return std::nullopt;
        }
        if (const auto& refused = std::get<StoreError>(kept); refused.record_refused) {
            return pending_.set_aside(disk, refused.message);
        }
        server_.reset();
        lost_at_ = std::chrono::steady_clock::now();
        refused_at_once_ = tries == 0;
    }
    return pending_.keep(disk);
}

}  // namespace box
