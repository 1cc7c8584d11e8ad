#include "viewer/drawing/joined_pdf.hpp"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include "viewer/drawing/page_files.hpp"
#include "viewer/drawing/pdf_objects.hpp"

namespace viewer {
namespace {

// The objects every update refers to by these numbers.
constexpr int catalogue_object = 1;
constexpr int page_tree_object = 2;
constexpr int information_object = 3;
constexpr int first_page_object = 4;

constexpr std::string_view header = "%PDF-1.4\n%\xB5\xED\xAE\xFB\n";

std::string reference(int number)
{
    return std::to_string(number) + " 0 R";
}

std::string list_of(const std::vector<int>& numbers)
{
    std::string list = "[";
    for (const int number : numbers) {
        list += " " + reference(number);
    }
    return list + " ]";
}

// One incremental section: objects, their cross-reference section and the
// trailer that links it to the one before.
class Section {
public:
    explicit Section(long long start) : start_(start) {}

    void object(int number, std::string_view body)
    {
        entries_[number] = start_ + static_cast<long long>(text_.size());
        text_ += std::to_string(number) + " 0 obj\n";
        text_ += body;
        text_ += "endobj\n";
    }

    // The finished bytes; `previous` is where the section before's
    // cross-reference section starts (none for the first).
    std::string close(int size, std::optional<long long> previous)
    {
        xref_ = start_ + static_cast<long long>(text_.size());
        text_ += "xref\n";
        if (!previous) {
            text_ += "0 1\n0000000000 65535 f \n";
        }
        for (auto run = entries_.begin(); run != entries_.end();) {
            auto end = run;
            int count = 0;
            while (end != entries_.end() && end->first == run->first + count) {
                ++end;
                ++count;
            }
            text_ += std::to_string(run->first) + " " + std::to_string(count) + "\n";
            for (; run != end; ++run) {
                char entry[32];
                std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", run->second);
                text_ += entry;
            }
        }
        text_ += "trailer\n<< /Size " + std::to_string(size) + " /Root " + reference(catalogue_object) + " /Info " +
                 reference(information_object);
        if (previous) {
            text_ += " /Prev " + std::to_string(*previous);
        }
        text_ += " >>\nstartxref\n" + std::to_string(xref_) + "\n%%EOF\n";
        return std::move(text_);
    }

    [[nodiscard]] long long xref() const { return xref_; }

private:
    long long start_;
    std::string text_;
    std::map<int, long long> entries_;
    long long xref_ = 0;
};

std::string group_node(const JoinedPdf::Numbering& numbering)
{
    return "<< /Type /Pages /Parent " + reference(page_tree_object) + " /Kids " + list_of(numbering.group_kids) +
           " /Count " + std::to_string(numbering.group_kids.size()) + " >>\n";
}

// Draws the page and adds its objects to the section under new numbers,
// in the page-tree group it falls in.
std::optional<std::string> add_page(const Page& page, JoinedPdf::Numbering& numbering, Section& section)
{
    const PagePdf pdf = one_page_pdf(page);
    if (pdf.problem) {
        return pdf.problem;
    }
    const auto taken = take_apart(pdf.bytes);
    if (!taken) {
        return "cannot join the pages: cairo wrote a PDF this cannot take apart";
    }
    if (numbering.groups.empty() || numbering.group_kids.size() == JoinedPdf::pages_per_group) {
        numbering.groups.push_back(numbering.next_object++);
        numbering.group_kids.clear();
    }
    std::map<int, int> numbers{{taken->page_tree, numbering.groups.back()}};
    for (const auto& object : taken->objects) {
        numbers[object.number] = numbering.next_object++;
    }
    bool unknown = false;
    const auto renumber = [&](int number) {
        const auto found = numbers.find(number);
        unknown = unknown || found == numbers.end();
        return found == numbers.end() ? 0 : found->second;
    };
    for (const auto& object : taken->objects) {
        section.object(numbers[object.number], renumbered(object.body, renumber));
    }
    if (unknown) {
        return "cannot join the pages: cairo's page refers to objects outside it";
    }
    numbering.group_kids.push_back(numbers[taken->page]);
    ++numbering.pages;
    if (numbering.group_kids.size() == JoinedPdf::pages_per_group) {
        section.object(numbering.groups.back(), group_node(numbering));
    }
    return std::nullopt;
}

bool write_at(int fd, const std::string& bytes, long long offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<long long>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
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

void JoinedPdf::start_over()
{
    live_.reset();
    unwritten_.clear();
    problem_.reset();
    numbering_ = Numbering{first_page_object, 0, {}, {}};
    beside_.reset();  // its temporary goes before the next one takes the name
    beside_ = std::make_unique<FileBeside>(output_);
    write_start();
}

void JoinedPdf::write_start()
{
    Section start(static_cast<long long>(header.size()));
    start.object(catalogue_object, "<< /Type /Catalog /Pages " + reference(page_tree_object) + " >>\n");
    start.object(information_object,
                 std::string("<< /Creator (tagview) /Producer (cairo ") + cairo_version_string() + ") >>\n");
    const std::string bytes = std::string(header) + start.close(first_page_object, std::nullopt);
    last_xref_ = start.xref();
    length_ = 0;
    emit(bytes);
}

void JoinedPdf::add_finished(const Page& page)
{
    if (problem_) {
        return;
    }
    Section section(length_);
    if (auto problem = add_page(page, numbering_, section)) {
        problem_ = std::move(problem);
        return;
    }
    const std::string bytes = section.close(numbering_.next_object, last_xref_);
    last_xref_ = section.xref();
    emit(bytes);
}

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
    Numbering numbering = numbering_;
    Section tail(length_);
    for (const auto& page : open_pages) {
        if (auto problem = add_page(page, numbering, tail)) {
            return problem;
        }
    }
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
    if (auto problem = beside_->commit()) {
        problem_ = std::move(problem);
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
    live_ = machine::UniqueFd(::open(output_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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
    const long long unwritten_at = length_ - static_cast<long long>(unwritten_.size());
    if (!write_at(live_.get(), unwritten_, unwritten_at) || !write_at(live_.get(), tail, length_) ||
        ::ftruncate(live_.get(), length_ + static_cast<long long>(tail.size())) != 0) {
        return problem_ = cannot_write(errno);
    }
    unwritten_.clear();
    return std::nullopt;
}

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

std::string JoinedPdf::cannot_write(int error) const
{
    return "cannot write '" + output_.string() + "': " + std::strerror(error != 0 ? error : EIO);
}

}  // namespace viewer
