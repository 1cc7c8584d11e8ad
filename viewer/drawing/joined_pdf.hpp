// The PDF that the picture target keeps up to date while labels come: each
// page is drawn by cairo as a PDF of its own and added to the file under
// new object numbers, as an incremental update with a cross-reference
// section of its own. A page that no later label can reach is written once
// and stays; the pages still being filled, the page tree and the trailer
// follow it and are written again each time the file is brought up to
// date. So the work for a label is that of the pages it touches, however
// many pages came before.
//
// The first time after start_over the whole document is written beside the
// output and renamed into place; after that the file is updated in place
// (the pages being filled cut off and written anew), so a reader that
// opens it in the middle of an update may find it incomplete until the
// update is done.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/system/unique_fd.hpp"
#include "viewer/drawing/file_beside.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

class JoinedPdf {
public:
    explicit JoinedPdf(std::filesystem::path output);

    // Begins the document anew; the output is left as it is until the next
    // show.
    void start_over();
    // A page that no later label can reach, after the finished ones.
    void add_finished(const Page& page);
    // Brings the file up to date: the finished pages, then `open_pages`.
    [[nodiscard]] std::optional<std::string> show(std::span<const Page> open_pages);

    // What spoilt the document since start_over, if anything.
    [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }
    // False once the output is no longer the file this keeps up to date
    // (removed, or replaced by another): the document must start over.
    [[nodiscard]] bool in_place() const;

    // Page objects are grouped under page-tree nodes of this many, so that
    // the tree written with every update stays small.
    static constexpr std::size_t pages_per_group = 64;

    struct Numbering {
        int next_object = 0;
        int pages = 0;
        std::vector<int> groups;      // the page-tree node of each group of pages
        std::vector<int> group_kids;  // the pages of the last group
    };

private:
    void write_start();
    void emit(const std::string& bytes);
    [[nodiscard]] std::optional<std::string> write_in_place(const std::string& tail);
    void go_live();
    [[nodiscard]] std::string cannot_write(int error) const;

    std::filesystem::path output_;
    Numbering numbering_;
    long long length_ = 0;                // bytes of the finished part
    long long last_xref_ = 0;             // where the finished part's last cross-reference section starts
    std::string unwritten_;               // finished sections not yet in the file
    std::unique_ptr<FileBeside> beside_;  // until the first show after start_over
    machine::UniqueFd live_;              // after it
    std::optional<std::string> problem_;
};

}  // namespace viewer
