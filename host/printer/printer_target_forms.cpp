/*
 * Builds the table of target forms from printer_targets.def at compile time and finds the row that
 * takes a target. Rows are tried from the top and the first match wins, so a narrower form has to
 * stand above a wider one. The last row must match anything, which gives every target a form.
 */
#include "host/printer/printer_target_forms.hpp"

#include <array>
#include <cctype>
#include <filesystem>
#include <string>

namespace host {
namespace {

constexpr std::array target_forms{
#define PRINTER_TARGET(kind, match, marks, form, line, term, ...) \
    PrinterTargetForm{PrinterTargetKind::kind, TargetMatch::match, marks, form, line, term},
#include "host/printer/printer_targets.def"
#undef PRINTER_TARGET
};

static_assert(target_forms.back().match == TargetMatch::any, "the last form takes every target");

// The name's extension, lower case: ".pdf" of "out/Labels.PDF", none of
// ".pdf" alone.
std::string extension_of(std::string_view target)
{
    std::string extension = std::filesystem::path(target).extension().string();
    for (char& c : extension) {
        // tolower is undefined for negative values other than EOF, which a plain char may hold,
        // hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

bool ends_in_one_of(std::string_view target, std::string_view endings)
{
    const std::string extension = extension_of(target);
    // Takes one mark a turn. With marks ".pdf .png", "a.PNG" fails on ".pdf", the rest becomes
    // ".png", and that matches. At the last mark no blank is found, so substr takes all that is
    // left and the list is then emptied. A target without an extension matches nothing.
    while (!extension.empty() && !endings.empty()) {
        const auto blank = endings.find(' ');
        if (extension == endings.substr(0, blank)) {
            return true;
        }
        endings = blank == std::string_view::npos ? std::string_view{} : endings.substr(blank + 1);
    }
    return false;
}

bool takes(const PrinterTargetForm& form, std::string_view target)
{
    switch (form.match) {
    case TargetMatch::prefix: return target.starts_with(form.marks);
    case TargetMatch::endings: return ends_in_one_of(target, form.marks);
    case TargetMatch::any: return true;
    }
    return false;
}

}  // namespace

std::span<const PrinterTargetForm> printer_target_forms()
{
    return target_forms;
}

const PrinterTargetForm& printer_target_form_of(std::string_view target)
{
    for (const auto& form : target_forms) {
        if (takes(form, target)) {
            return form;
        }
    }
    // The static_assert above means the loop has already returned by here.
    return target_forms.back();
}

}  // namespace host
