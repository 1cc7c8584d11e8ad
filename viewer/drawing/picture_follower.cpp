/*
 * Lays out a stream of bytes as it arrives and passes the resulting pages to a Picture, which
 * writes one PDF or separate image files. add() keeps the bytes aside and feeds the layout, whose
 * finished pages go to the picture through the Finished sink. show() then ends a copy of the
 * layout and hands over the pages still open. When a layout choice is contradicted or the picture
 * is spoilt, draw_again() clears the picture and replays the kept bytes, so the kept file must
 * hold the same bytes the layout was fed.
 */
#include "viewer/drawing/picture_follower.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "viewer/drawing/joined_pdf.hpp"
#include "viewer/drawing/page_files.hpp"
#include "viewer/drawing/stream_input.hpp"

namespace viewer {
namespace {

class PdfPicture final : public Picture {
public:
    explicit PdfPicture(const std::filesystem::path& output) : pdf_(output) {}

    void start_over() override { pdf_.start_over(); }
    void add_finished(const Page& page) override { pdf_.add_finished(page); }
    std::optional<std::string> show(std::span<const Page> open_pages) override { return pdf_.show(open_pages); }
    [[nodiscard]] bool spoilt() const override { return pdf_.problem().has_value() || !pdf_.in_place(); }

private:
    JoinedPdf pdf_;
};

// A PNG or SVG file for each page: a finished page's file is written once.
class PageFilePicture final : public Picture {
public:
    PageFilePicture(std::filesystem::path output, OutputFormat format) : output_(std::move(output)), format_(format) {}

    void start_over() override
    {
        finished_ = 0;
        problem_.reset();
    }

    void add_finished(const Page& page) override
    {
        // After a failed write, later pages are counted but not written. The problem makes
        // spoilt() true, so the follower's next show() starts the picture over, which clears it.
        if (!problem_) {
            problem_ = write_page_file(page, page_file(output_, finished_), format_);
        }
        ++finished_;
    }

    std::optional<std::string> show(std::span<const Page> open_pages) override
    {
        if (problem_) {
            return problem_;
        }
        // Open pages take the indices after the finished ones: with finished_ at 2, two open pages
        // go to indices 2 and 3. When the first of them finishes, add_finished() writes index 2
        // once more and the count becomes 3. A failure here is returned but not stored, so it does
        // not cause a redraw.
        for (std::size_t index = 0; index < open_pages.size(); ++index) {
            if (auto problem = write_page_file(open_pages[index], page_file(output_, finished_ + index), format_)) {
                return problem;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] bool spoilt() const override { return problem_.has_value(); }

private:
    std::filesystem::path output_;
    OutputFormat format_;
    std::size_t finished_ = 0;
    std::optional<std::string> problem_;
};

bool append(int fd, std::span<const std::uint8_t> bytes)
{
    // write() may take fewer bytes than asked: if it takes 600 of 1000, the next round offers the
    // other 400. An interrupted call is repeated, and a result of 0 counts as failure so that the
    // loop cannot spin.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::unique_ptr<Picture> open_picture(const std::filesystem::path& output, OutputFormat format)
{
    if (format == OutputFormat::pdf) {
        return std::make_unique<PdfPicture>(output);
    }
    return std::make_unique<PageFilePicture>(output, format);
}

// Hands the finished pages on to the picture, telling of each.
class PictureFollower::Finished final : public PageSink {
public:
    // Holds references, so the picture and the function must outlive the sink. An empty function
    // means that no progress is told.
    Finished(Picture& picture, const std::function<void()>& progress) : picture_(picture), progress_(progress) {}

    void take(Page page) override
    {
        picture_.add_finished(page);
        if (progress_) {
            progress_();
        }
    }

private:
    Picture& picture_;
    const std::function<void()>& progress_;
};

PictureFollower::PictureFollower(const RenderSettings& settings, const std::filesystem::path& output,
                                 OutputFormat format, std::function<void()> progress)
    : settings_(settings),
      picture_(open_picture(output, format)),
      progress_(std::move(progress)),
      kept_(nameless_temporary_file()),
      layout_(settings, LayoutChoices::first(settings))
{
    // The constructor has no result to report through, so the problem is stored for show() to
    // return.
    if (!kept_.valid()) {
        keeping_problem_ = std::string("cannot keep the stream aside: ") + std::strerror(errno);
    }
}

void PictureFollower::add(std::span<const std::uint8_t> bytes)
{
    // Nothing is kept after the first failed write, since a file with a gap could not be replayed.
    // The problem stays set, and show() returns it before touching the picture.
    if (!keeping_problem_ && !append(kept_.get(), bytes)) {
        keeping_problem_ = std::string("cannot keep the stream aside: ") + std::strerror(errno);
    }
    // Once contradicted the layout takes nothing more; show() starts again.
    const std::function<void()> no_progress;
    Finished finished(*picture_, no_progress);
    layout_.feed(bytes, finished);
}

std::optional<std::string> PictureFollower::show()
{
    if (keeping_problem_) {
        return keeping_problem_;
    }
    bool again = picture_->spoilt();
    for (;;) {
        if (again && !draw_again()) {
            return "cannot read the kept stream back";
        }
        // The ending is laid out on a copy: the next label goes on from
        // where the stream stands, not from a finished layout.
        StreamLayout ending = layout_;
        // These pages are collected rather than passed to add_finished(), because later bytes may
        // still change them.
        PageCollector open;
        ending.finish(open);
        if (!ending.contradicted()) {
            return picture_->show(open.pages);
        }
        // Ending the stream can itself contradict a choice. draw_again() takes its choices from
        // layout_, so the new ones are put there first.
        layout_ = StreamLayout(settings_, ending.choices());
        again = true;
    }
}

// The whole stream laid out and drawn again, with the choices the stream
// has told so far; false when the kept stream cannot be read.
bool PictureFollower::draw_again()
{
    LayoutChoices choices = layout_.choices();
    for (;;) {
        picture_->start_over();
        layout_ = StreamLayout(settings_, choices);
        // The duplicate shares its file position with kept_, but FileStream reads with pread(),
        // which does not move it. The position stays at the end, where append() goes on writing.
        FileStream stream(host::UniqueFd(::dup(kept_.get())), "the kept stream");
        Finished finished(*picture_, progress_);
        for (auto block = stream.next(); !block.empty() && !layout_.contradicted(); block = stream.next()) {
            layout_.feed(block, finished);
        }
        if (stream.problem()) {
            return false;
        }
        if (!layout_.contradicted()) {
            return true;
        }
        // Pages drawn before the contradiction followed the old choices, so the next round clears
        // the picture and replays from the first byte.
        choices = layout_.choices();
    }
}

}  // namespace viewer
