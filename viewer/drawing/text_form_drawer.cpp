/*
 * Shows pages one after another on a single cairo PDF surface and cuts a form out of the bytes
 * written for each. The constructor's first page teaches it the number cairo gave the latin
 * subset; draw then accepts a page if it uses no other font, and has that number replaced by the
 * shared font's.
 */
#include "viewer/drawing/text_form_drawer.hpp"

#include <cairo-pdf.h>

#include "viewer/drawing/cairo_drawing.hpp"

namespace viewer {

TextFormDrawer::TextFormDrawer(const SharedFont& font)
    : surface_(cairo_pdf_surface_create_for_stream(append_to_string, &written_, points_per_inch, points_per_inch)),
      shared_font_(font.font)
{
    cairo_pdf_surface_restrict_to_version(surface_.get(), CAIRO_PDF_VERSION_1_4);
    const auto shown = show(every_latin_character_page());
    // If the page could not be shown or names several fonts, latin_ stays empty and draw gives
    // nothing from then on.
    if (const auto fonts = shown ? fonts_of(*shown) : std::vector<int>{}; fonts.size() == 1) {
        latin_ = fonts.front();
    }
}

std::optional<TextFormDrawer::Shown> TextFormDrawer::show(const Page& page)
{
    // Drops the bytes of the page before, so that the objects found below belong to this page.
    written_.clear();
    cairo_pdf_surface_set_size(surface_.get(), page.width * points_per_inch, page.height * points_per_inch);
    if (paint_page(surface_.get(), points_per_inch, page)) {
        return std::nullopt;
    }
    cairo_surface_show_page(surface_.get());
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    auto objects = objects_in_sequence(written_);
    if (!objects) {
        return std::nullopt;
    }
    for (const auto& object : *objects) {
        // The /Contents reference is needed as well, since "/Type /Page" is also the beginning of
        // "/Type /Pages".
        if (reference_in(object.body, "/Contents") && object.body.find("/Type /Page") != std::string_view::npos) {
            return Shown{std::move(*objects), object.number};
        }
    }
    return std::nullopt;
}

// The fonts that the page's resources name.
std::vector<int> TextFormDrawer::fonts_of(const Shown& shown)
{
    const auto resources = reference_in(body_of(shown.objects, shown.page), "/Resources");
    return resources ? references_under(body_of(shown.objects, *resources), "/Font") : std::vector<int>{};
}

std::optional<PdfForm> TextFormDrawer::draw(const Page& ink, int& next_object)
{
    if (!latin_) {
        return std::nullopt;
    }
    const auto shown = show(ink);
    if (!shown) {
        latin_.reset();  // the surface failed: it stays so
        return std::nullopt;
    }
    // Another font's objects would come only when the surface ends, too late for this form. A page
    // without fonts passes.
    for (const int font : fonts_of(*shown)) {
        if (font != *latin_) {
            return std::nullopt;
        }
    }
    auto form = form_of_page(shown->objects, shown->page, ink, next_object, {{*latin_, shared_font_}});
    if (auto* made = std::get_if<PdfForm>(&form)) {
        return std::move(*made);
    }
    return std::nullopt;
}

}  // namespace viewer
