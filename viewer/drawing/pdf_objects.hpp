// The objects of a one-page PDF as cairo writes it (PDF 1.4, a classic
// cross-reference table), taken apart so that its page can be added to
// another PDF under other object numbers. This reads what cairo wrote and
// nothing else: anything not as expected makes it give up, never guess.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// An indirect object: its number and what stands between "N 0 obj" and
// "endobj".
struct PdfObject {
    int number = 0;
    std::string_view body;
};

struct OnePagePdf {
    // In the order of the file, without the catalogue, the page tree and the
    // document information, which the joined PDF makes its own.
    std::vector<PdfObject> objects;
    int page = 0;       // the page object
    int page_tree = 0;  // what the page's /Parent refers to
};

// The objects of `pdf`, which must outlive the result; nothing when it is
// not a one-page PDF with a cross-reference table.
[[nodiscard]] std::optional<OnePagePdf> take_apart(std::string_view pdf);

// The body of object `number` among `objects`; empty when it is not there.
[[nodiscard]] std::string_view body_of(std::span<const PdfObject> objects, int number);

// The objects of `pdf` one after the other, as cairo writes them before its
// cross-reference table (a header before the first is passed over), each
// stream's data measured by its /Length; nothing when the bytes are not
// whole objects. `pdf` must outlive the result.
[[nodiscard]] std::optional<std::vector<PdfObject>> objects_in_sequence(std::string_view pdf);

// The object number of the reference "N G R" that follows the name `key`
// (with its slash) in `body`; nothing when another kind of value follows.
[[nodiscard]] std::optional<int> reference_in(std::string_view body, std::string_view key);

// The object numbers of the references in the dictionary that follows the
// name `key` in `body` ("/Font << /f-0-0 6 0 R >>"); none when another kind
// of value follows.
[[nodiscard]] std::vector<int> references_under(std::string_view body, std::string_view key);

// The object numbers of every reference in `body`, the data of a stream
// left out.
[[nodiscard]] std::vector<int> references_of(std::string_view body);

// `body` with the object number of every reference ("N 0 R") replaced by
// renumber(N); the data of a stream is left as it is.
[[nodiscard]] std::string renumbered(std::string_view body, const std::function<int(int)>& renumber);

}  // namespace viewer
