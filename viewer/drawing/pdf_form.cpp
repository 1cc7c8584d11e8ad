/*
 * Makes a form XObject out of a page that cairo drew as a small PDF. draw_form gets that PDF, has
 * it taken apart and hands the objects to form_of_page, which gives them new numbers and turns the
 * page's content stream into the form; drawing_of writes the operators that draw it. The page
 * object itself is dropped once its contents and resources are known. The caller's next_object
 * moves on only when a form was made.
 */
#include "viewer/drawing/pdf_form.hpp"

#include <array>
#include <charconv>
#include <map>

#include "viewer/drawing/cairo_drawing.hpp"
#include "viewer/drawing/page_files.hpp"
#include "viewer/drawing/pdf_objects.hpp"

namespace viewer {
namespace {

constexpr std::string_view cannot_join = "cannot join the pages: ";

// The content stream's dictionary, told what it is now: a form as large as
// the page, with the page's resources.
std::optional<std::string> as_form(std::string_view contents, const Page& page, int resources)
{
    const auto open = contents.find("<<");
    // The body has to begin with its dictionary, apart from white space.
    if (open == std::string_view::npos || contents.find_first_not_of(" \r\n\t") != open) {
        return std::nullopt;
    }
    // The new keys go in right behind the opening brackets, so the keys already there and the
    // stream's data keep their bytes.
    std::string form(contents.substr(0, open + 2));
    form += " /Type /XObject /Subtype /Form /BBox [ 0 0 " + pdf_number(page.width * points_per_inch) + " " +
            pdf_number(page.height * points_per_inch) + " ] /Resources " + std::to_string(resources) + " 0 R";
    form += contents.substr(open + 2);
    return form;
}

}  // namespace

std::string pdf_number(double value)
{
    // PDF has no exponents, hence the fixed notation: 0.0000001 stays as it is written here. A
    // value that does not fit in 32 characters gives "0".
    std::array<char, 32> text{};
    const auto [end, problem] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return problem == std::errc{} ? std::string(text.data(), end) : std::string("0");
}

std::variant<PdfForm, std::string> form_of_page(std::span<const PdfObject> objects, int page_object, const Page& page,
                                                int& next_object, const std::map<int, int>& outside)
{
    std::string_view page_body;
    for (const auto& object : objects) {
        if (object.number == page_object) {
            page_body = object.body;
        }
    }
    const auto contents = reference_in(page_body, "/Contents");
    const auto resources = reference_in(page_body, "/Resources");
    if (!contents || !resources) {
        return std::string(cannot_join) + "cairo's page has no contents or resources of its own";
    }
    // The page's own objects are entered over those from outside and win where a number is in
    // both. With next_object at 10 and objects 3, 5 and 6, where 5 is the page, 3 becomes 10, 6
    // becomes 11 and the count ends at 12.
    std::map<int, int> numbers = outside;
    int first = next_object;
    for (const auto& object : objects) {
        if (object.number != page_object) {
            numbers[object.number] = first++;
        }
    }
    bool unknown = false;
    const auto renumber = [&](int number) {
        const auto found = numbers.find(number);
        // An unknown number gives 0 for the moment and is remembered; the result is refused after
        // all the bodies have been seen.
        unknown = unknown || found == numbers.end();
        return found == numbers.end() ? 0 : found->second;
    };
    PdfForm form;
    form.form = renumber(*contents);
    form.height = page.height * points_per_inch;
    for (const auto& object : objects) {
        if (object.number == page_object) {
            continue;
        }
        std::string body = renumbered(object.body, renumber);
        if (object.number == *contents) {
            // Done after the renumbering: the resources number put in here is already a new one
            // and must not be changed twice.
            auto made = as_form(body, page, renumber(*resources));
            if (!made) {
                return std::string(cannot_join) + "cairo's page contents are not a stream with a dictionary";
            }
            body = std::move(*made);
        }
        form.objects.push_back(PdfForm::Object{numbers[object.number], std::move(body)});
    }
    if (unknown) {
        return std::string(cannot_join) + "cairo's page refers to objects outside it";
    }
    next_object = first;
    return form;
}

std::variant<PdfForm, std::string> draw_form(const Page& page, int& next_object)
{
    const PagePdf pdf = one_page_pdf(page);
    if (pdf.problem) {
        return *pdf.problem;
    }
    const auto taken = take_apart(pdf.bytes);
    if (!taken) {
        return std::string(cannot_join) + "cairo wrote a PDF this cannot take apart";
    }
    return form_of_page(taken->objects, taken->page, page, next_object);
}

std::string drawing_of(std::string_view name, double form_height, double page_height)
{
    // PDF measures up from the bottom, so a form 378 points tall on a page of 792 is moved up by
    // 414 to bring the tops together. The q and Q keep the move from reaching what is drawn next.
    return "q 1 0 0 1 0 " + pdf_number(page_height - form_height) + " cm /" + std::string(name) + " Do Q\n";
}

}  // namespace viewer
