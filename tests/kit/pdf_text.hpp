// PDFs read back with poppler-utils (skipped where it is missing): the
// pages as pdftotext -bbox gives them, each with its size and every word
// with its box, so two PDFs that show the same pages give the same text;
// or as pdftoppm draws them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_kit {

inline bool have_poppler_utils()
{
    return std::system("pdftotext -v >/dev/null 2>&1 && pdfinfo -v >/dev/null 2>&1") == 0;
}

// The <page> elements of pdftotext -bbox, with what poppler complained of
// on its error output after them (nothing for a sound file).
inline std::string pages_as_text(const std::filesystem::path& pdf)
{
    const auto html = pdf.string() + ".html";
    const auto complaints = pdf.string() + ".err";
    const std::string command = "pdftotext -bbox '" + pdf.string() + "' '" + html + "' 2> '" + complaints + "'";
    if (std::system(command.c_str()) != 0) {
        return "pdftotext failed on " + pdf.string();
    }
    const auto read = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    const std::string text = read(html);
    const auto first = text.find("<page ");
    const auto last = text.rfind("</page>");
    std::string pages =
        first == std::string::npos || last == std::string::npos ? std::string() : text.substr(first, last + 7 - first);
    std::filesystem::remove(html);
    return pages + read(complaints);
}

// Every page of the PDF as pdftoppm draws it in grey at `dpi`, one PGM
// after the other: two PDFs that look the same give the same bytes.
inline std::string pages_as_pixels(const std::filesystem::path& pdf, int dpi = 50)
{
    const std::string command = "pdftoppm -gray -r " + std::to_string(dpi) + " '" + pdf.string() + "' 2>&1";
    std::string pixels;
    if (FILE* drawn = ::popen(command.c_str(), "r")) {
        char block[65536];
        for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, drawn)) > 0;) {
            pixels.append(block, got);
        }
        if (::pclose(drawn) != 0) {
            return "pdftoppm failed on " + pdf.string() + ": " + pixels;
        }
    }
    return pixels;
}

}  // namespace test_kit
