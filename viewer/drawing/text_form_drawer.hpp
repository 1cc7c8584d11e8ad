// The texts of a PDF's pages drawn as forms on one cairo surface kept for
// the whole PDF. cairo writes a page's contents as soon as the page is
// shown, but its fonts only when the surface ends: the forms draw with the
// shared font instead (shared_font.hpp), so no font is made for any form,
// which is most of the work of drawing a few texts. A page whose texts need
// another font than the latin subset (a character outside WinAnsiEncoding)
// gives nothing, to be drawn on its own (draw_form).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/drawing/cairo_handles.hpp"
#include "viewer/drawing/pdf_form.hpp"
#include "viewer/drawing/shared_font.hpp"

namespace viewer {

class TextFormDrawer {
public:
    // The latin subset on this surface is told by drawing every character
    // of WinAnsiEncoding on its first page.
    explicit TextFormDrawer(const SharedFont& font);
    TextFormDrawer(const TextFormDrawer&) = delete;
    TextFormDrawer& operator=(const TextFormDrawer&) = delete;

    // The texts of `ink` (a page of ink only) as a form numbered from
    // `next_object` on, drawing with the shared font; nothing when this page
    // needs a font of its own, or the surface failed.
    [[nodiscard]] std::optional<PdfForm> draw(const Page& ink, int& next_object);

private:
    // The objects cairo wrote for the page just shown, and the page object.
    struct Shown {
        std::vector<PdfObject> objects;
        int page = 0;
    };
    [[nodiscard]] std::optional<Shown> show(const Page& page);
    [[nodiscard]] static std::vector<int> fonts_of(const Shown& shown);

    // What cairo wrote for the last page; it goes after the surface, which
    // writes its fonts into it as it ends, for no one to read.
    std::string written_;
    SurfaceHandle surface_;
    int shared_font_ = 0;
    std::optional<int> latin_;  // cairo's latin subset; none: the surface is of no use
};

}  // namespace viewer
