/*
 * Draws one page holding the whole latin character set, takes the font cairo made for it, and
 * later points the fonts of other forms at that one. Both steps take the same path: from the form
 * object to its /Resources, from there to the references under /Font, and on to the font
 * dictionary. Objects refer to each other by number, so swapping a font means changing a number in
 * the resources and dropping what can no longer be reached. The font must be drawn before a form
 * can use it, and its objects must be in the same PDF as the forms.
 */
#include "viewer/drawing/shared_font.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "machine/utf8.hpp"
#include "viewer/drawing/page_painter.hpp"
#include "viewer/drawing/pdf_objects.hpp"

namespace viewer {
namespace {

// cairo gives the no-break space and the soft hyphen a subset of their own.
constexpr char32_t soft_hyphen = 0xAD;

// The characters of WinAnsiEncoding from code 128 on that are not
// ISO 8859-1's: the euro sign to the capital Y with diaeresis.
constexpr std::array<char32_t, 27> windows_1252_extras{
    0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178,
};

// The view points into the form, so it must not outlive a change to that object's body. A number
// the form does not hold gives an empty body, in which the lookups here find nothing.
std::string_view body_of(const PdfForm& form, int number)
{
    for (const auto& object : form.objects) {
        if (object.number == number) {
            return object.body;
        }
    }
    return {};
}

// The word after `key` in a dictionary's body: "/WinAnsiEncoding".
std::string_view value_after(std::string_view body, std::string_view key)
{
    const auto at = body.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    auto value = body.substr(at + key.size());
    // When nothing but blanks follows the key the search gives npos, and remove_prefix may not go
    // past the end; the smaller of the two leaves an empty value.
    value.remove_prefix(std::min(value.find_first_not_of(" \r\n\t"), value.size()));
    // The search for the end starts at 1 so that the slash opening a name does not end it: from
    // "/TrueType /Encoding" it stops at the blank and gives "/TrueType".
    return value.substr(0, value.find_first_of(" \r\n\t>/", 1));
}

// The name of a latin TrueType subset without its tag ("DejaVuSansMono" of
// "/XFVDRN+DejaVuSansMono"); empty for any other font.
std::string latin_base_name(std::string_view font)
{
    if (value_after(font, "/Subtype") != "/TrueType" || value_after(font, "/Encoding") != "/WinAnsiEncoding") {
        return {};
    }
    const std::string_view name = value_after(font, "/BaseFont");
    const auto plus = name.find('+');
    // In "/XFVDRN+DejaVuSansMono" the plus is at 7, so the name is taken from 8 on. A font without
    // a tag is not a subset and counts as another font.
    return plus == std::string_view::npos ? std::string() : std::string(name.substr(plus + 1));
}

// The objects that `first` uses, itself included.
std::set<int> reached_from(const PdfForm& form, int first)
{
    std::set<int> reached{first};
    std::vector<int> to_visit{first};
    while (!to_visit.empty()) {
        const int number = to_visit.back();
        to_visit.pop_back();
        for (const int used : references_of(body_of(form, number))) {
            // A number is queued just the first time it is seen, so objects that refer to each
            // other in a circle do not keep the loop going.
            if (reached.insert(used).second) {
                to_visit.push_back(used);
            }
        }
    }
    return reached;
}

}  // namespace

// The characters in lines that the page holds: cairo leaves out what falls
// outside a page.
Page every_latin_character_page()
{
    constexpr int per_line = 64;
    constexpr double advance = 0.1;
    constexpr double line_pitch = 0.25;
    Page page;
    // Room for 64 characters and one advance free on either side: 66 * 0.1 = 6.6.
    page.width = (per_line + 2) * advance;
    page.ink_only = true;
    std::u32string characters;
    for (char32_t character = 0x20; character < 0x7F; ++character) {
        characters += character;
    }
    characters.append(windows_1252_extras.begin(), windows_1252_extras.end());
    // Starts after the no-break space (0xA0) and leaves out the soft hyphen: a second subset on
    // the page would make draw_shared_font give up.
    for (char32_t character = 0xA1; character <= 0xFF; ++character) {
        if (character != soft_hyphen) {
            characters += character;
        }
    }
    // The 95 + 27 + 94 = 216 characters make lines of 64, 64, 64 and 24, and so a page 0.25 * 5 =
    // 1.25 high.
    for (std::size_t first = 0; first < characters.size(); first += per_line) {
        std::string line;
        const auto count = std::min<std::size_t>(per_line, characters.size() - first);
        for (std::size_t index = first; index < first + count; ++index) {
            machine::append_utf8(line, characters[index]);
        }
        const double top = line_pitch * static_cast<double>(page.texts.size());
        page.texts.push_back(PlacedText{advance, top, advance, {}, line, static_cast<int>(count), std::nullopt});
    }
    page.height = line_pitch * static_cast<double>(page.texts.size() + 1);
    return page;
}

std::variant<SharedFont, std::string> draw_shared_font(int& next_object)
{
    // Counted on a copy, so that a failure leaves the caller's next number as it was.
    int numbers = next_object;
    auto drawn = draw_form(every_latin_character_page(), numbers);
    if (auto* problem = std::get_if<std::string>(&drawn)) {
        return std::move(*problem);
    }
    const auto& form = std::get<PdfForm>(drawn);
    const auto resources = reference_in(body_of(form, form.form), "/Resources");
    const auto fonts = resources ? references_under(body_of(form, *resources), "/Font") : std::vector<int>{};
    // With two fonts there would be no telling which one a form's text should use, and a font that
    // is not a latin subset has other codes.
    if (fonts.size() != 1 || latin_base_name(body_of(form, fonts.front())).empty()) {
        return std::string("cairo did not make one latin subset of ") + print_font_family;
    }
    SharedFont font{fonts.front(), latin_base_name(body_of(form, fonts.front())), {}};
    // Keeps the font with what it refers to, directly or through other objects; the drawn page
    // itself is dropped, and the numbers of the dropped objects stay unused.
    const auto used = reached_from(form, font.font);
    for (const auto& object : form.objects) {
        if (used.contains(object.number)) {
            font.objects.push_back(object);
        }
    }
    next_object = numbers;
    return font;
}

void use_shared_font(PdfForm& form, const SharedFont& font)
{
    const auto resources = reference_in(body_of(form, form.form), "/Resources");
    if (!resources) {
        return;
    }
    std::map<int, int> replaced;
    for (const int own : references_under(body_of(form, *resources), "/Font")) {
        // A font outside the latin subset gives an empty name here, which never equals the shared
        // one's, since draw_shared_font refuses an empty name.
        if (latin_base_name(body_of(form, own)) == font.base_name) {
            replaced[own] = font.font;
        }
    }
    if (replaced.empty()) {
        return;
    }
    for (auto& object : form.objects) {
        if (object.number == *resources) {
            // With own font 12 and shared font 5, a reference to 12 in the resources becomes one
            // to 5; other numbers come back unchanged.
            object.body = renumbered(object.body, [&](int number) {
                const auto found = replaced.find(number);
                return found == replaced.end() ? number : found->second;
            });
        }
    }
    // Must follow the renumbering, as until then the form's own fonts are still reached. The
    // shared font's number is reached too, but its objects are not added to the form.
    const auto used = reached_from(form, form.form);
    std::erase_if(form.objects, [&](const PdfForm::Object& object) { return !used.contains(object.number); });
}

}  // namespace viewer
