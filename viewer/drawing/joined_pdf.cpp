/*
 * Builds the output as a chain of PDF sections, each closed with the start of the cross-reference
 * section before it. Finished sections go through emit, which adds them to length_, and stay; the
 * tail is made anew at length_ by show, from a copy of the numbering. For each page
 * bring_up_to_date gathers the layers and add_page_object writes the page that draws them. Until a
 * first show succeeds the bytes go to beside_; later emit saves them in unwritten_ for
 * write_in_place. A failed write, or a finished page that cannot be drawn, sets problem_, which
 * stops further work until start_over.
 */
#include "viewer/drawing/joined_pdf.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/page_painter.hpp"
#include "viewer/drawing/pdf_section.hpp"

namespace viewer {
namespace {

// Fixed, since the catalogue and the group nodes name it. Each tail holds this object anew under
// the same number, and a reader goes by the latest section.
constexpr int page_tree_object = 2;
// The first number free for fonts, forms, contents, pages and groups; start_over counts from here
// again.
constexpr int first_page_object = 4;

// The four bytes above 127 stand in a PDF comment and mark the file as binary. The header is 15
// bytes long, and the first section starts right after it, as PDF offsets count from the start of
// the file.
constexpr std::string_view header = "%PDF-1.4\n%\xB5\xED\xAE\xFB\n";

// No numbers give an empty array, which the page tree of a document without pages needs.
std::string list_of(const std::vector<int>& numbers)
{
    std::string list = "[";
    for (const int number : numbers) {
        list += " " + pdf_reference(number);
    }
    return list + " ]";
}

// Describes the last group alone, as group_kids holds no other group's pages. The number of kids
// can serve as /Count because each kid is a page and not a further node.
std::string group_node(const JoinedPdf::Numbering& numbering)
{
    return "<< /Type /Pages /Parent " + pdf_reference(page_tree_object) + " /Kids " + list_of(numbering.group_kids) +
           " /Count " + std::to_string(numbering.group_kids.size()) + " >>\n";
}

// The paper and outlines of a page, without what was printed on it.
Page paper_of(const Page& page)
{
    Page paper = page;
    paper.texts.clear();
    paper.strokes.clear();
    return paper;
}

// Only the ink of a page: its texts from `first` on, or its strokes.
Page ink_of(const Page& page, std::size_t first)
{
    Page ink;
    ink.width = page.width;
    ink.height = page.height;
    ink.ink_only = true;
    ink.texts.assign(page.texts.begin() + static_cast<std::ptrdiff_t>(first), page.texts.end());
    return ink;
}

Page strokes_of(const Page& page)
{
    // Starting past the last text leaves no texts, so the form holds the strokes alone.
    Page strokes = ink_of(page, page.texts.size());
    strokes.strokes = page.strokes;
    return strokes;
}

void add_objects(const PdfForm& form, PdfSection& section)
{
    for (const auto& object : form.objects) {
        section.object(object.number, object.body);
    }
}

// The page object that draws `layers` one over the other, with its
// contents, in the page-tree group it falls in.
void add_page_object(const Page& page, std::span<const JoinedPdf::Layer> layers, JoinedPdf::Numbering& numbering,
                     PdfSection& section)
{
    // A group's number is given before its node is written, because its pages name it as their
    // /Parent. At 64 pages to a group, page 65 finds the list full, opens the second group and
    // clears the list.
    if (numbering.groups.empty() || numbering.group_kids.size() == JoinedPdf::pages_per_group) {
        numbering.groups.push_back(numbering.next_object++);
        numbering.group_kids.clear();
    }
    const double height = page.height * points_per_inch;
    std::string forms;
    std::string contents;
    for (std::size_t index = 0; index < layers.size(); ++index) {
        const std::string name = "x" + std::to_string(index);
        forms += " /" + name + " " + pdf_reference(layers[index].form);
        // FEFF is a UTF-16 byte-order mark with no text after it, so a reader that honours
        // /ActualText copies nothing for these strikes.
        if (layers[index].drawing_only) {
            contents +=
                "/Span << /ActualText <FEFF> >> BDC\n" + drawing_of(name, layers[index].height, height) + "EMC\n";
        } else {
            contents += drawing_of(name, layers[index].height, height);
        }
    }
    const int contents_object = numbering.next_object++;
    const int page_object = numbering.next_object++;
    section.object(contents_object,
                   "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "endstream\n");
    section.object(page_object, "<< /Type /Page /Parent " + pdf_reference(numbering.groups.back()) +
                                    " /MediaBox [ 0 0 " + pdf_number(page.width * points_per_inch) + " " +
                                    pdf_number(height) + " ] /Resources << /XObject <<" + forms + " >> >> /Contents " +
                                    pdf_reference(contents_object) + " >>\n");
    numbering.group_kids.push_back(page_object);
    ++numbering.pages;
    // A full group gets no more pages, so its node goes into the same section as its last page; a
    // group still short of 64 is left to show.
    if (numbering.group_kids.size() == JoinedPdf::pages_per_group) {
        section.object(numbering.groups.back(), group_node(numbering));
    }
}

// Goes on from `done` when pwrite takes less than asked: if 4096 of 10000 bytes are taken, the
// next call asks for 5904 at the offset plus 4096.
bool write_at(int fd, const std::string& bytes, long long offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<long long>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as a failure too, or the loop could go round without end.
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

JoinedPdf::JoinedPdf(std::filesystem::path output) : output_(std::move(output))
{
    start_over();
}

// What names objects of the old file must go together, since the new file gives the same numbers
// to other objects. The drawer goes before the font it was made from.
void JoinedPdf::start_over()
{
    live_.reset();
    unwritten_.clear();
    problem_.reset();
    open_.clear();
    shared_.clear();
    texts_.reset();
    font_.reset();
    font_failed_ = false;
    numbering_ = Numbering{first_page_object, 0, {}, {}};
    beside_.reset();  // its temporary goes before the next one takes the name
    beside_ = std::make_unique<FileBeside>(output_);
    write_start();
}

void JoinedPdf::write_start()
{
    PdfSection start(static_cast<long long>(header.size()));
    start.object(pdf_catalogue_object, "<< /Type /Catalog /Pages " + pdf_reference(page_tree_object) + " >>\n");
    start.object(pdf_information_object,
                 std::string("<< /Creator (tagview) /Producer (cairo ") + cairo_version_string() + ") >>\n");
    const std::string bytes = std::string(header) + start.close(first_page_object, std::nullopt);
    last_xref_ = start.xref();
    // emit adds the size of the bytes, so the count has to begin at zero here, header included.
    length_ = 0;
    emit(bytes);
}

// The forms of `page` drawn where `drawn` does not already hold them, into
// `lasting`; `layers` are then all the page draws.
std::optional<std::string> JoinedPdf::bring_up_to_date(DrawnPage& drawn, const Page& page, PdfSection& lasting,
                                                       std::vector<Layer>& layers)
{
    // The order of the layers is the order of drawing: the paper lowest, as it would cover ink
    // drawn before it, and the strokes last.
    layers.clear();
    if (!page.ink_only) {
        if (auto problem = add_shared(paper_of(page), lasting, layers)) {
            return problem;
        }
    }
    if (auto problem = draw_new_texts(drawn, page, lasting)) {
        return problem;
    }
    for (const auto& text : drawn.forms) {
        layers.push_back(text.layer);
        if (text.extra_strikes) {
            layers.push_back(*text.extra_strikes);
        }
    }
    if (!page.strokes.empty()) {
        return add_shared(strokes_of(page), lasting, layers);
    }
    return std::nullopt;
}

// The texts already drawn stay as long as the page still begins with them;
// the rest are drawn in one new form. (A form let go stays in the file,
// unused: it happens only when a line the printer still held when the page
// was shown goes on.)
std::optional<std::string> JoinedPdf::draw_new_texts(DrawnPage& drawn, const Page& page, PdfSection& lasting)
{
    // The number of leading texts that are unchanged. With forms ending at 3 and 5 and a change at
    // index 4, `kept` is 4: the form ending at 5 goes, `first` becomes 3, and the texts from index
    // 3 on are drawn in one new form.
    const auto kept = static_cast<std::size_t>(
        std::mismatch(drawn.texts.begin(), drawn.texts.end(), page.texts.begin(), page.texts.end()).first -
        drawn.texts.begin());
    while (!drawn.forms.empty() && drawn.forms.back().end > kept) {
        drawn.forms.pop_back();
    }
    const std::size_t first = drawn.forms.empty() ? 0 : drawn.forms.back().end;
    // Cut back before drawing, so that after a failure the texts recorded still match the forms
    // that remain.
    drawn.texts.resize(first);
    if (first == page.texts.size()) {
        return std::nullopt;
    }
    Page ink = ink_of(page, first);
    ink.strikes = Strikes::first;
    auto form = draw_texts(ink, lasting);
    if (auto* problem = std::get_if<std::string>(&form)) {
        return std::move(*problem);
    }
    const auto& made = std::get<PdfForm>(form);
    add_objects(made, lasting);
    TextForm text{Layer{made.form, made.height, false}, std::nullopt, page.texts.size()};
    // The new entry is recorded after both drawings succeed, so a failure here makes the next show
    // draw these texts again.
    if (has_extra_strikes(ink)) {
        ink.strikes = Strikes::extra;
        auto extra = draw_texts(ink, lasting);
        if (auto* problem = std::get_if<std::string>(&extra)) {
            return std::move(*problem);
        }
        const auto& struck = std::get<PdfForm>(extra);
        add_objects(struck, lasting);
        text.extra_strikes = Layer{struck.form, struck.height, true};
    }
    drawn.forms.push_back(text);
    drawn.texts = page.texts;
    return std::nullopt;
}

// The shared font is drawn for the document's first text form; when cairo
// cannot make it, the forms keep their own fonts.
void JoinedPdf::share_font(PdfSection& lasting)
{
    // Tried once for a document; a failure is remembered, so that later text forms do not repeat
    // it.
    if (font_ || font_failed_) {
        return;
    }
    auto drawn = draw_shared_font(numbering_.next_object);
    auto* font = std::get_if<SharedFont>(&drawn);
    if (font == nullptr) {
        font_failed_ = true;
        return;
    }
    for (const auto& object : font->objects) {
        lasting.object(object.number, object.body);
    }
    // The drawer is made from the member, which is destroyed after it, and not from the local
    // result.
    font_ = std::move(*font);
    texts_ = std::make_unique<TextFormDrawer>(*font_);
}

// Texts are drawn on the drawer's surface with the shared font; those that
// need a font of their own, on a surface of their own.
std::variant<PdfForm, std::string> JoinedPdf::draw_texts(const Page& ink, PdfSection& lasting)
{
    share_font(lasting);
    if (texts_) {
        // An empty result is no error here: the texts then go to draw_form below.
        if (auto form = texts_->draw(ink, numbering_.next_object)) {
            return std::move(*form);
        }
    }
    auto form = draw_form(ink, numbering_.next_object);
    if (auto* made = std::get_if<PdfForm>(&form); made != nullptr && font_) {
        use_shared_font(*made, *font_);
    }
    return form;
}

std::optional<std::string> JoinedPdf::add_shared(const Page& drawn, PdfSection& lasting, std::vector<Layer>& layers)
{
    const auto found =
        std::find_if(shared_.begin(), shared_.end(), [&](const SharedForm& form) { return form.drawn == drawn; });
    if (found != shared_.end()) {
        layers.push_back(found->layer);
        return std::nullopt;
    }
    auto form = draw_form(drawn, numbering_.next_object);
    if (auto* problem = std::get_if<std::string>(&form)) {
        return std::move(*problem);
    }
    const auto& made = std::get<PdfForm>(form);
    add_objects(made, lasting);
    // The entry added first goes, even if it was used lately, as a match does not move its entry.
    // Its form stays in the file for the pages that draw it; if the same content comes again, it
    // is drawn as a new form.
    if (shared_.size() == shared_forms_kept) {
        shared_.erase(shared_.begin());
    }
    shared_.push_back(SharedForm{drawn, Layer{made.form, made.height, false}});
    layers.push_back(shared_.back().layer);
    return std::nullopt;
}

void JoinedPdf::add_finished(const Page& page)
{
    if (problem_) {
        return;
    }
    DrawnPage drawn;
    // The page is taken to be the first of those last shown, so pages must be finished in the
    // order they were shown. Taking its record off the front leaves the next page's there; with no
    // record, the page is drawn in full.
    if (!open_.empty()) {
        drawn = std::move(open_.front());
        open_.pop_front();
    }
    PdfSection section(length_);
    std::vector<Layer> layers;
    if (auto problem = bring_up_to_date(drawn, page, section, layers)) {
        problem_ = std::move(problem);
        return;
    }
    add_page_object(page, layers, numbering_, section);
    emit_section(section);
}

// The section must have been begun at the present length_, with nothing emitted since, or its
// offsets would be wrong.
void JoinedPdf::emit_section(PdfSection& section)
{
    const std::string bytes = section.close(numbering_.next_object, last_xref_);
    last_xref_ = section.xref();
    emit(bytes);
}

// length_ also counts bytes still waiting in unwritten_, so the next section gets its right
// offsets before they reach the file.
void JoinedPdf::emit(const std::string& bytes)
{
    length_ += static_cast<long long>(bytes.size());
    if (beside_) {
        beside_->write(bytes.data(), bytes.size());
    } else {
        unwritten_ += bytes;
    }
}

std::optional<std::string> JoinedPdf::show(std::span<const Page> open_pages)
{
    if (problem_) {
        return problem_;
    }
    // Records beyond the pages given are dropped, and new pages get empty ones, so that they are
    // drawn in full.
    open_.resize(open_pages.size());
    std::vector<std::vector<Layer>> layers(open_pages.size());
    PdfSection lasting(length_);
    std::optional<std::string> problem;
    for (std::size_t index = 0; index < open_pages.size() && !problem; ++index) {
        problem = bring_up_to_date(open_[index], open_pages[index], lasting, layers[index]);
    }
    // open_, shared_ and font_ may already name objects of this section; without it, later pages
    // would refer to objects the file does not have.
    if (!lasting.empty()) {
        emit_section(lasting);  // the forms drawn are kept, whatever comes next
    }
    if (problem) {
        return problem;
    }
    // A copy, because the next show overwrites this tail and may give the same numbers again. For
    // the same reason length_ and last_xref_ leave the tail out.
    Numbering numbering = numbering_;
    PdfSection tail(length_);
    for (std::size_t index = 0; index < open_pages.size(); ++index) {
        add_page_object(open_pages[index], layers[index], numbering, tail);
    }
    // Full groups are already written. Of 130 pages, 128 fill two groups, and the node written
    // here has the last 2.
    if (!numbering.group_kids.empty() && numbering.group_kids.size() < pages_per_group) {
        tail.object(numbering.groups.back(), group_node(numbering));
    }
    tail.object(page_tree_object, "<< /Type /Pages /Kids " + list_of(numbering.groups) + " /Count " +
                                      std::to_string(numbering.pages) + " >>\n");
    const std::string bytes = tail.close(numbering.next_object, last_xref_);
    if (!beside_) {
        return write_in_place(bytes);
    }
    beside_->write(bytes.data(), bytes.size());
    if (auto failed = beside_->commit()) {
        problem_ = std::move(failed);
        return problem_;
    }
    beside_.reset();
    go_live();
    return std::nullopt;
}

// The file just renamed into place, opened for the updates to come; if it
// cannot be, in_place() says so and the next update starts over.
void JoinedPdf::go_live()
{
    // Without O_CREAT and O_TRUNC the file must exist and keeps its contents. O_NOFOLLOW refuses a
    // link at the name, and O_NONBLOCK keeps the call from waiting on a pipe, which the check
    // below would turn away.
    live_ = host::UniqueFd(::open(output_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (live_.valid() && (::fstat(live_.get(), &status) != 0 || !S_ISREG(status.st_mode))) {
        live_.reset();
    }
}

std::optional<std::string> JoinedPdf::write_in_place(const std::string& tail)
{
    if (!live_.valid()) {
        return problem_ = cannot_write(ENOENT);
    }
    // With length_ at 12000 and 2000 bytes unwritten, these go to 10000, where the old tail began,
    // and the new tail to 12000. The cut comes last: a new tail shorter than the old would
    // otherwise have the old one's end after it.
    const long long unwritten_at = length_ - static_cast<long long>(unwritten_.size());
    if (!write_at(live_.get(), unwritten_, unwritten_at) || !write_at(live_.get(), tail, length_) ||
        ::ftruncate(live_.get(), length_ + static_cast<long long>(tail.size())) != 0) {
        return problem_ = cannot_write(errno);
    }
    unwritten_.clear();
    return std::nullopt;
}

// Until a first show succeeds there is no file to compare. After that the name must lead to the
// device and inode held open, which a file renamed over the output does not have.
bool JoinedPdf::in_place() const
{
    if (beside_) {
        return true;
    }
    struct stat named {};
    struct stat kept {};
    return live_.valid() && ::stat(output_.c_str(), &named) == 0 && ::fstat(live_.get(), &kept) == 0 &&
           named.st_dev == kept.st_dev && named.st_ino == kept.st_ino;
}

// Zero is told as EIO, since the text for 0 describes no failure.
std::string JoinedPdf::cannot_write(int error) const
{
    return "cannot write '" + output_.string() + "': " + std::strerror(error != 0 ? error : EIO);
}

}  // namespace viewer
