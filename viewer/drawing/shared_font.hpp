// One print font for every form of a PDF. cairo gives each PDF it draws a
// subset of the font with just the characters drawn; a form of a few texts
// would carry its own. The latin subset of every character of
// WinAnsiEncoding is made once for a document, and each form whose font is
// a latin subset of the same font draws with that one instead: the codes of
// its texts are the same, only the font has more characters.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "viewer/drawing/pdf_form.hpp"

namespace viewer {

struct SharedFont {
    int font = 0;                          // the font dictionary
    std::string base_name;                 // the font's name without its subset tag
    std::vector<PdfForm::Object> objects;  // the dictionary and all it uses
};

// A page of ink only with every character of WinAnsiEncoding on it.
[[nodiscard]] Page every_latin_character_page();

// Draws the font with every character of WinAnsiEncoding, its objects
// numbered from `next_object` on; or what went wrong.
[[nodiscard]] std::variant<SharedFont, std::string> draw_shared_font(int& next_object);

// The form's latin subsets of the shared font replaced by it, and the
// objects only they used left out.
void use_shared_font(PdfForm& form, const SharedFont& font);

}  // namespace viewer
