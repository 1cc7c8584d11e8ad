// PDFs read back with poppler-utils (skipped where it is missing): the
// pages as pdftotext -bbox gives them, each with its size and every word
// with its box, so two PDFs that show the same pages give the same text;
// or as pdftoppm draws them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// A word as pdftotext -bbox places it, in points from its page's top left.
struct PdfWord {
    int page = 0;  // from 1
    std::string text;
    double x_min = 0;
    double y_min = 0;
    double x_max = 0;
    double y_max = 0;
};

// Every word of every page, in order; a page is a word too, its text its
// size.
inline std::vector<PdfWord> words_of(const std::filesystem::path& pdf)
{
    const std::string pages = pages_as_text(pdf);
    std::vector<PdfWord> words;
    const auto number_after = [&](std::size_t from, const std::string& key) {
        const auto at = pages.find(key + "=\"", from);
        return at == std::string::npos ? 0.0 : std::strtod(pages.c_str() + at + key.size() + 2, nullptr);
    };
    int page = 0;
    for (auto at = pages.find('<'); at != std::string::npos; at = pages.find('<', at + 1)) {
        if (pages.compare(at, 6, "<page ") == 0) {
            ++page;
            words.push_back(PdfWord{page, pages.substr(at, pages.find('>', at) - at), 0, 0, 0, 0});
        } else if (pages.compare(at, 6, "<word ") == 0) {
            const auto text_start = pages.find('>', at) + 1;
            const auto text_end = pages.find("</word>", text_start);
            words.push_back(PdfWord{page, pages.substr(text_start, text_end - text_start), number_after(at, "xMin"),
                                    number_after(at, "yMin"), number_after(at, "xMax"), number_after(at, "yMax")});
        }
    }
    return words;
}

// Where the words of two PDFs differ by more than `points` in place, or in
// text, page or number: nothing when they are the same.
inline std::string words_differ(const std::filesystem::path& pdf, const std::filesystem::path& expected,
                                double points = 0.01)
{
    const auto got = words_of(pdf);
    const auto want = words_of(expected);
    for (std::size_t index = 0; index < std::min(got.size(), want.size()); ++index) {
        const auto& a = got[index];
        const auto& b = want[index];
        const auto near = [&](double x, double y) { return x - y <= points && y - x <= points; };
        if (a.page != b.page || a.text != b.text || !near(a.x_min, b.x_min) || !near(a.y_min, b.y_min) ||
            !near(a.x_max, b.x_max) || !near(a.y_max, b.y_max)) {
            const auto place = [](const PdfWord& word) {
                return "page " + std::to_string(word.page) + " '" + word.text + "' at " + std::to_string(word.x_min) +
                       "," + std::to_string(word.y_min) + " to " + std::to_string(word.x_max) + "," +
                       std::to_string(word.y_max);
            };
            return "word " + std::to_string(index + 1) + ": " + place(a) + ", expected " + place(b);
        }
    }
    if (got.size() != want.size()) {
        return std::to_string(got.size()) + " words and pages, expected " + std::to_string(want.size());
    }
    return {};
}

// The text of the PDF in the order it is drawn (pdftotext -raw), which keeps
// every copy of a word drawn more than once as text.
inline std::string raw_text(const std::filesystem::path& pdf)
{
    const auto text = pdf.string() + ".txt";
    const std::string command = "pdftotext -raw '" + pdf.string() + "' '" + text + "' 2>&1";
    if (std::system(command.c_str()) != 0) {
        return "pdftotext failed on " + pdf.string();
    }
    std::ifstream file(text, std::ios::binary);
    std::string read((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(text);
    return read;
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
