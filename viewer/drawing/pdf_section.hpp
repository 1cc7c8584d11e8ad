// One incremental section of a PDF that grows at its end: objects, their
// cross-reference section and the trailer that links it to the one before.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// The objects every section's trailer refers to by these numbers.
inline constexpr int pdf_catalogue_object = 1;
inline constexpr int pdf_information_object = 3;

class PdfSection {
public:
    // `start`: where in the file the section will begin.
    explicit PdfSection(long long start) : start_(start) {}

    void object(int number, std::string_view body);
    [[nodiscard]] bool empty() const { return entries_.empty(); }

    // The finished bytes; `previous` is where the section before's
    // cross-reference section starts (none for the first). `size` is one
    // past the highest object number of the file.
    [[nodiscard]] std::string close(int size, std::optional<long long> previous);
    // Where this section's cross-reference section starts, once closed.
    [[nodiscard]] long long xref() const { return xref_; }

private:
    long long start_;
    std::string text_;
    std::map<int, long long> entries_;
    long long xref_ = 0;
};

[[nodiscard]] std::string pdf_reference(int number);

}  // namespace viewer
