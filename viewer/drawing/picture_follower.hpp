// The drawing behind the picture target of the label programs: the stream
// comes a label at a time, and after each label the picture shows the
// whole stream so far, as tagview would draw it. Each label is laid out
// once, as it comes; a page that no later label can reach is drawn once and
// kept, and only the pages still being filled are drawn again. So neither
// the time nor the memory of a label grows with the labels before it.
//
// The stream is also kept in a temporary file without a name, to be drawn
// again from its start when it contradicts a choice of the layout (see
// StreamLayout) or the picture was removed or could not be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/system/unique_fd.hpp"
#include "viewer/drawing/output_format.hpp"
#include "viewer/stream/stream_layout.hpp"

namespace viewer {

// The pages as they stand on disk: the finished ones added for good, the
// ones being filled shown anew each time.
class Picture {
public:
    virtual ~Picture() = default;
    virtual void start_over() = 0;
    virtual void add_finished(const Page& page) = 0;
    [[nodiscard]] virtual std::optional<std::string> show(std::span<const Page> open_pages) = 0;
    [[nodiscard]] virtual bool spoilt() const = 0;  // a problem, or the files are no longer the ones written
};

// A PDF joined page by page, or a PNG or SVG file a page.
[[nodiscard]] std::unique_ptr<Picture> open_picture(const std::filesystem::path& output, OutputFormat format);

class PictureFollower {
public:
    // `progress` is called after each page drawn while the whole stream is
    // drawn again, which can take a while.
    PictureFollower(const RenderSettings& settings, const std::filesystem::path& output, OutputFormat format,
                    std::function<void()> progress);

    // Bytes of the stream.
    void add(std::span<const std::uint8_t> bytes);
    // A label is complete: the picture is brought up to date. The problem,
    // if any.
    [[nodiscard]] std::optional<std::string> show();

private:
    class Finished;

    bool draw_again();

    RenderSettings settings_;
    std::unique_ptr<Picture> picture_;
    std::function<void()> progress_;
    host::UniqueFd kept_;  // the stream so far
    std::optional<std::string> keeping_problem_;
    StreamLayout layout_;
};

}  // namespace viewer
