// Pages written out at true size: a PDF of all pages, or a PNG or SVG file
// for each page (see page_file). Every file is written beside its name and
// renamed into place when complete.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "viewer/drawing/output_format.hpp"
#include "viewer/stream/page_layout.hpp"

namespace viewer {

// Takes the pages of one output as they are completed, draws each and lets
// it go.
class PageWriter : public PageSink {
public:
    // The first problem that stopped the writing; later pages are dropped.
    [[nodiscard]] virtual const std::optional<std::string>& problem() const = 0;
    // Every page is given: the output is completed and put in place. The
    // problem, if any.
    [[nodiscard]] virtual std::optional<std::string> close() = 0;
};

// The writer for `output` in `format`. A PDF is nothing until it is closed;
// PNG and SVG pages are in place as they come.
[[nodiscard]] std::unique_ptr<PageWriter> open_page_writer(const std::filesystem::path& output, OutputFormat format);

// One PNG or SVG page file; the problem, if any.
[[nodiscard]] std::optional<std::string> write_page_file(const Page& page, const std::filesystem::path& file,
                                                         OutputFormat format);

// A PDF of one page made in memory: PDF 1.4, with a classic cross-reference
// table, as the joined PDF of the picture target takes it apart.
struct PagePdf {
    std::string bytes;
    std::optional<std::string> problem;  // then no bytes
};

[[nodiscard]] PagePdf one_page_pdf(const Page& page);

}  // namespace viewer
