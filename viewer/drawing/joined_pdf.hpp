// The PDF that the picture target keeps up to date while labels come, as
// an incremental update after each label, with a cross-reference section of
// its own. Each part of a page is drawn once, by cairo as a PDF of its own,
// and added as a form XObject under new object numbers: the paper and
// outlines of a page (one form for all pages that show the same), then the
// texts that came since the page was last shown (their first strikes, then
// the extra strikes of emphasis and double strike, marked as standing for no
// text, so that a reader finds each word once, where its first strike is),
// then the strokes over them; a page draws its forms one over the other, and the text forms all
// draw with one font (shared_font.hpp). The forms, once drawn,
// stay in the file; so does a page that no later label can reach. The
// objects of the pages still being filled, the page tree and the trailer
// follow them and are written again each time the file is brought up to
// date. So the work for a label is that of its own texts, however many
// pages and labels came before.
//
// The first time after start_over the whole document is written beside the
// output and renamed into place; after that the file is updated in place
// (the pages being filled cut off and written anew), so a reader that
// opens it in the middle of an update may find it incomplete until the
// update is done.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/system/unique_fd.hpp"
#include "viewer/drawing/file_beside.hpp"
#include "viewer/drawing/pdf_form.hpp"
#include "viewer/drawing/shared_font.hpp"
#include "viewer/drawing/text_form_drawer.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

class PdfSection;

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
    // The paper forms kept to be drawn again, the most recent ones.
    static constexpr std::size_t shared_forms_kept = 32;

    struct Numbering {
        int next_object = 0;
        int pages = 0;
        std::vector<int> groups;      // the page-tree node of each group of pages
        std::vector<int> group_kids;  // the pages of the last group
    };

    // A form as a page draws it.
    struct Layer {
        int form = 0;
        double height = 0;          // of the page it was drawn on, in points
        bool drawing_only = false;  // the extra strikes: ink that stands for no text
    };

private:
    // The texts of a page drawn so far: each form draws the texts from the
    // previous form's `end` to its own.
    struct TextForm {
        Layer layer;
        std::optional<Layer> extra_strikes;
        std::size_t end = 0;
    };
    struct DrawnPage {
        std::vector<PlacedText> texts;
        std::vector<TextForm> forms;
    };
    // A form drawn once for every page that shows the same.
    struct SharedForm {
        Page drawn;
        Layer layer;
    };

    void write_start();
    [[nodiscard]] std::optional<std::string> bring_up_to_date(DrawnPage& drawn, const Page& page, PdfSection& lasting,
                                                              std::vector<Layer>& layers);
    [[nodiscard]] std::optional<std::string> draw_new_texts(DrawnPage& drawn, const Page& page, PdfSection& lasting);
    void share_font(PdfSection& lasting);
    [[nodiscard]] std::variant<PdfForm, std::string> draw_texts(const Page& ink, PdfSection& lasting);
    [[nodiscard]] std::optional<std::string> add_shared(const Page& drawn, PdfSection& lasting,
                                                        std::vector<Layer>& layers);
    void emit_section(PdfSection& section);
    void emit(const std::string& bytes);
    [[nodiscard]] std::optional<std::string> write_in_place(const std::string& tail);
    void go_live();
    [[nodiscard]] std::string cannot_write(int error) const;

    std::filesystem::path output_;
    Numbering numbering_;
    std::deque<DrawnPage> open_;             // the pages being filled, as last shown
    std::vector<SharedForm> shared_;         // in the file, oldest first
    std::optional<SharedFont> font_;         // in the file once a text form needs it
    std::unique_ptr<TextFormDrawer> texts_;  // draws with it
    bool font_failed_ = false;               // none to be had: each form keeps its own
    long long length_ = 0;                   // bytes of the finished part
    long long last_xref_ = 0;                // where the finished part's last cross-reference section starts
    std::string unwritten_;                  // finished sections not yet in the file
    std::unique_ptr<FileBeside> beside_;     // until the first show after start_over
    host::UniqueFd live_;                    // after it
    std::optional<std::string> problem_;
};

}  // namespace viewer
