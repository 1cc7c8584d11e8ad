// LPT1 shown as a picture: `--printer NAME.pdf` (or .png, .svg) keeps the
// printer stream in NAME.pdf.prn, appended to like any printer file, and
// brings NAME.pdf up to date after each label, drawn from the whole kept
// stream as tagview draws it (the command set told from the stream, on the
// continuous strip).
//
// The drawing is done by the helper tagscr-draw, started at the first label
// and fed the kept stream as it stood, then each label's bytes as they
// come; it keeps what it has drawn, so a label costs the same however many
// came before. Should the kept stream change behind the port's back (moved
// away, cut short, written by another program), or the helper fail, the
// helper is let go and the next label starts a new one from the file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/printer/drawing_helper.hpp"
#include "host/printer/drawing_helper_lookup.hpp"
#include "host/printer/picture_target.hpp"
#include "machine/printer_port.hpp"

namespace host {

using HelperLookup = std::function<std::optional<std::filesystem::path>()>;

class PicturePrinterPort final : public machine::PrinterPort {
public:
    // `stream_port` delivers to `stream_file`; `picture` is the target as
    // given, relative to `folder`, where the helper runs.
    PicturePrinterPort(std::unique_ptr<machine::PrinterPort> stream_port, std::filesystem::path stream_file,
                       std::string picture, std::filesystem::path folder, std::chrono::milliseconds time_out,
                       HelperLookup find_helper = find_drawing_helper);

    machine::DeviceFault send(std::span<const std::uint8_t> bytes) override;
    // The stream is made durable first; a picture that cannot be drawn is
    // a fault of its own (the helper missing, ended, silent or unable to
    // write), with the stream kept whole.
    machine::DeviceFault end_job() override;
    [[nodiscard]] std::string fault_detail() const override { return detail_; }

private:
    struct FileMark {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;

        bool operator==(const FileMark&) const = default;
    };

    void begin_label();
    void start_helper();
    void send_kept_stream();
    void drop_helper(HelperFault fault);
    [[nodiscard]] std::optional<FileMark> kept_stream_mark() const;

    std::unique_ptr<machine::PrinterPort> stream_port_;
    std::filesystem::path stream_file_;
    std::string picture_;
    std::filesystem::path folder_;
    std::chrono::milliseconds time_out_;
    HelperLookup find_helper_;
    std::vector<std::uint8_t> label_bytes_;  // the label under way, for the helper in one frame at its end
    std::unique_ptr<DrawingHelper> helper_;
    HelperFault picture_fault_;      // of the label under way, told at its end
    std::optional<FileMark> drawn_;  // the kept stream as the helper last drew it
    bool label_open_ = false;
    std::string detail_;
};

}  // namespace host
