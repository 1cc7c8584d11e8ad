// A page drawn by cairo as a PDF of its own, made a form XObject that the
// pages of another PDF draw: the picture target's PDF draws each part of a
// page once, as it comes, and a page is the forms of its parts one over the
// other.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/drawing/pdf_objects.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

struct PdfForm {
    struct Object {
        int number = 0;
        std::string body;  // what stands between "N 0 obj" and "endobj"
    };

    int form = 0;                 // the number of the form XObject
    double height = 0;            // of the page it was drawn on, in points
    std::vector<Object> objects;  // the form and all it uses
};

// The page object `page_object` among `objects` (as cairo wrote them, for
// `page`) made a form, its objects numbered from `next_object` on (which is
// moved past them); `outside` gives the numbers in the PDF of the objects
// the page uses that are not among them. Or what went wrong.
[[nodiscard]] std::variant<PdfForm, std::string> form_of_page(std::span<const PdfObject> objects, int page_object,
                                                              const Page& page, int& next_object,
                                                              const std::map<int, int>& outside = {});

// Draws `page` and makes it a form, its objects numbered from `next_object`
// on (which is moved past them); or what went wrong.
[[nodiscard]] std::variant<PdfForm, std::string> draw_form(const Page& page, int& next_object);

// The content that draws the form of resource name `name`, drawn on a page
// `form_height` points tall, with its top at the top of a page
// `page_height` points tall.
[[nodiscard]] std::string drawing_of(std::string_view name, double form_height, double page_height);

// A PDF number: the shortest form that reads back as `value`.
[[nodiscard]] std::string pdf_number(double value);

}  // namespace viewer
